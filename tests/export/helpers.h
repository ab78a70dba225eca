// Shared by the export tests: font paths and a font collection maker.
#pragma once

#include <string>

#include "support.h"

namespace velku::test {

inline const std::string serifFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline const std::string monoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A font collection ("ttcf") holding the one font given.
std::string collectionOf(const std::string& font);
// The font given as a WOFF web font.
std::string woffOf(const std::string& font);

}  // namespace velku::test
