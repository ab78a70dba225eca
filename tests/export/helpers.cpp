#include "helpers.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace velku::test {

TempDir::TempDir() {
  std::random_device rd;
  path = std::filesystem::temp_directory_path() / ("velku-export-" + std::to_string(rd()));
  std::filesystem::create_directories(path);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

int run(const std::string& command, std::string& out) {
  out.clear();
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A collection holding one face: the "ttcf" header and one offset, then the
// font with every table offset moved by the header's 16 bytes.
std::string collectionOf(const std::string& font) {
  std::string ttc("ttcf\0\1\0\0\0\0\0\1\0\0\0\x10", 16);
  std::string body = font;
  const auto u16 = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(body[at])) << 8 |
           static_cast<unsigned char>(body[at + 1]);
  };
  const unsigned tables = u16(4);
  for (unsigned t = 0; t < tables; ++t) {
    const std::size_t at = 12 + 16 * t + 8;
    std::uint32_t offset = u16(at) << 16 | u16(at + 2);
    offset += 16;
    for (int i = 0; i < 4; ++i) body[at + i] = static_cast<char>(offset >> (24 - 8 * i));
  }
  return ttc + body;
}

}  // namespace velku::test
