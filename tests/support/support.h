// Shared by every test program: temporary folders, whole-file access and
// running the outside tools that check our files.
#pragma once

#include <filesystem>
#include <string>

namespace velku::test {

// A fresh empty folder under the system's temporary folder, removed (with
// everything in it) by the destructor.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path path;
  std::string file(const std::string& name) const { return (path / name).string(); }
  std::string operator/(const std::string& name) const { return file(name); }
  // The names in the folder, sorted, joined by spaces.
  std::string listing() const;
};

std::string readFile(const std::string& path);
// n bytes of every value, the same for the same seed.
std::string randomBytes(std::size_t n, unsigned seed);
// in deflated raw (no zlib or gzip wrapper) by zlib, the reference encoder
// our inflate is held to; strategy is one of zlib's (0 is its default).
std::string zlibDeflate(const std::string& in, int level, int strategy = 0);
// Writes bytes to path, making its folders first.
void writeFile(const std::string& path, const std::string& bytes);

// Runs a shell command; returns its exit status (-1 when it did not exit
// normally) and puts what it printed on standard output into out.
int run(const std::string& command, std::string& out);
// The same, with what the command prints left on the test's own output.
int run(const std::string& command);
// A shell word that stands for s exactly.
std::string quote(const std::string& s);

}  // namespace velku::test
