// Temporary folders for the text tests (see test_home.cpp) and real fonts of
// the machine that the tests load.
#pragma once

#include <filesystem>
#include <string>

#include "support.h"

namespace velku::test {

// The temporary root; HOME is its "home" folder, XDG_DATA_HOME its "data".
std::filesystem::path tempRoot();
// Writes bytes to name under the temporary root; returns the full path.
std::string writeTemp(const std::string& name, const std::string& bytes);

// Installed by the set-up script (fonts-dejavu-core, fonts-noto-core).
inline const std::string kSerif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline const std::string kRunic = "/usr/share/fonts/truetype/noto/NotoSansRunic-Regular.ttf";
inline const std::string kLatinOnly = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
// A variable font with a 'wght' axis (fonts-inter-variable), when installed.
inline const std::string kVariable = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";

inline bool exists(const std::string& p) { return std::filesystem::is_regular_file(p); }

}  // namespace velku::test
