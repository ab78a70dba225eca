// Shared by the export tests: font paths, temporary folders, running the
// outside tools that read our PDF and PNG files.
#pragma once

#include <filesystem>
#include <string>

namespace velku::test {

inline const std::string serifFont = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
inline const std::string monoFont = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// A fresh empty folder under the system's temporary folder, removed by the
// destructor.
struct TempDir {
  TempDir();
  ~TempDir();
  std::filesystem::path path;
  std::string file(const std::string& name) const { return (path / name).string(); }
};

// Runs a shell command; returns its exit status and puts what it printed on
// standard output into out.
int run(const std::string& command, std::string& out);
std::string quote(const std::string& s);
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// A font collection ("ttcf") holding the one font given.
std::string collectionOf(const std::string& font);

}  // namespace velku::test
