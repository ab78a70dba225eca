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
};

std::string readFile(const std::string& path);
// n bytes of every value, the same for the same seed.
std::string randomBytes(std::size_t n, unsigned seed);
// Writes bytes to path, making its folders first.
void writeFile(const std::string& path, const std::string& bytes);

// Runs a shell command; returns its exit status (-1 when it did not exit
// normally) and puts what it printed on standard output into out.
int run(const std::string& command, std::string& out);
// A shell word that stands for s exactly.
std::string quote(const std::string& s);

}  // namespace velku::test
