/*
 * Helpers the tests share: a temporary folder removed with all it holds, whole-file reads and
 * writes, seeded random bytes, raw deflate through zlib, and shell commands with their exit status
 * and, if wanted, their output. quote makes a string one shell word, for building the commands
 * that run takes.
 */
#include "support.h"

#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace velku::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "velku-test-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in the buffer itself; if no folder can be made the tests cannot go
  // on.
  if (!mkdtemp(pattern.data())) std::abort();
  path = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner permissions are restored first so that remove_all can enter and delete folders a test
  // locked; errors are ignored.
  for (const auto& entry : fs::recursive_directory_iterator(path, ec))  // tests may lock folders
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(path, ec);
}

// Names of the folder's direct entries, sorted and joined by single spaces; an empty folder gives
// "".
std::string TempDir::listing() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : " ") + name;
  return out;
}

// A file that cannot be opened gives an empty string.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The same seed always gives the same bytes; each byte is the low 8 bits of one 32-bit draw.
std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(gen());
  return s;
}

std::string zlibDeflate(const std::string& in, int level, int strategy) {
  z_stream z{};
  // A window bits value of -15 gives raw deflate data with no zlib header or trailer.
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, strategy) != Z_OK) std::abort();
  // deflateBound sizes the output so one Z_FINISH call ends the stream; if it does not, the run
  // stops.
  std::string out(deflateBound(&z, uLong(in.size())) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = uInt(in.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = uInt(out.size());
  if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  // The parent folders are made first, with errors ignored.
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream(path, std::ios::binary) << bytes;
}

int run(const std::string& command, std::string& out) {
  out.clear();
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int status = pclose(p);
  // A command ended by a signal, like a failed popen, gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int run(const std::string& command) {
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string quote(const std::string& s) {
  std::string q = "'";
  // Each single quote becomes '\'' (close, escaped quote, reopen): it's becomes 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace velku::test
