// The archive layer: reads the central directory of a whole archive in
// memory and writes stored archives.
//
//   [reading]  fail, field readers, findEnd, readMember, read
//   [writing]  put16/put32, headers, build, write
#include <map>

#include "zip/file.h"
#include "zip/zip.h"

namespace velku::zip {
namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint64_t kLocalSize = 30, kCentralSize = 46, kEndSize = 22;
constexpr std::uint64_t kEndSearch = 66000;  // end record plus the longest comment, rounded up

// [reading] ------------------------------------------------------------------

bool fail(std::string& err, std::string msg) {
  err = std::move(msg);
  return false;
}

// All offsets are 64-bit and every read is checked against the buffer
// first; values from the file are at most 32 bits wide, so sums of a few
// of them cannot wrap.
struct Bytes {
  std::string_view b;
  bool inside(std::uint64_t off, std::uint64_t n) const { return off <= b.size() && n <= b.size() - off; }
  unsigned u8(std::uint64_t off) const { return static_cast<unsigned char>(b[off]); }
  unsigned u16(std::uint64_t off) const { return u8(off) | u8(off + 1) << 8; }
  std::uint32_t u32(std::uint64_t off) const { return u16(off) | std::uint32_t(u16(off + 2)) << 16; }
};

// The end record nearest the end whose 22 bytes all lie in the buffer.
bool findEnd(const Bytes& in, std::uint64_t& at) {
  if (in.b.size() < kEndSize) return false;
  const std::uint64_t last = in.b.size() - kEndSize;
  const std::uint64_t first = last > kEndSearch - kEndSize ? last - (kEndSearch - kEndSize) : 0;
  for (std::uint64_t p = last + 1; p-- > first;)
    if (in.u32(p) == kEndSig) return at = p, true;
  return false;
}

struct Member {
  std::string name;
  unsigned method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0, uncompressed = 0, local = 0;
  std::uint64_t next = 0;  // where the following central header starts
};

bool centralHeader(const Bytes& in, std::uint64_t p, Member& m, std::string& err) {
  if (!in.inside(p, kCentralSize) || in.u32(p) != kCentralSig) return fail(err, "malformed central directory");
  const unsigned nameLen = in.u16(p + 28);
  if (!in.inside(p + kCentralSize, nameLen)) return fail(err, "malformed central directory");
  m.method = in.u16(p + 10);
  m.crc = in.u32(p + 16);
  m.compressed = in.u32(p + 20);
  m.uncompressed = in.u32(p + 24);
  m.local = in.u32(p + 42);
  m.name.assign(in.b.substr(p + kCentralSize, nameLen));
  m.next = p + kCentralSize + nameLen + in.u16(p + 30) + in.u16(p + 32);
  return true;
}

// Where the member's data starts, checked to lie inside the buffer.
bool dataStart(const Bytes& in, const Member& m, std::uint64_t& start, std::string& err) {
  if (!in.inside(m.local, kLocalSize) || in.u32(m.local) != kLocalSig)
    return fail(err, "malformed local header for " + m.name);
  start = m.local + kLocalSize + in.u16(m.local + 26) + in.u16(m.local + 28);
  if (!in.inside(start, m.compressed)) return fail(err, "entry data runs past the end: " + m.name);
  return true;
}

// Members whose bytes overlap are the mark of a zip bomb (one deflated
// stream counted many times); no archiver writes them.
bool claim(std::map<std::uint64_t, std::uint64_t>& used, std::uint64_t from, std::uint64_t to, const Member& m,
           std::string& err) {
  auto next = used.lower_bound(from);
  if (next != used.end() && next->first < to) return fail(err, m.name + ": data overlaps another member");
  if (next != used.begin() && std::prev(next)->second > from)
    return fail(err, m.name + ": data overlaps another member");
  used.emplace(from, to);
  return true;
}

bool memberData(const Bytes& in, const Member& m, std::uint64_t start, std::string& data, std::string& err) {
  const char* p = in.b.data() + start;
  if (m.method == 0) {
    data.assign(p, m.compressed);
    return true;
  }
  if (m.method != 8) return fail(err, m.name + ": unsupported compression method " + std::to_string(m.method));
  std::string msg;
  if (!inflate(p, m.compressed, m.uncompressed, data, msg, m.uncompressed)) return fail(err, m.name + ": " + msg);
  return true;
}

// [writing] ------------------------------------------------------------------

void put16(std::string& s, unsigned v) {
  s += char(v & 0xFF);
  s += char((v >> 8) & 0xFF);
}

void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

constexpr unsigned kVersion = 20;
constexpr unsigned kDate = 0x0021;  // 1 January 1980; time 0 is midnight

// The fields local and central headers share, from "version needed" on.
void commonFields(std::string& s, const Entry& e, std::uint32_t crc) {
  put16(s, kVersion);
  put16(s, 0);  // flags
  put16(s, 0);  // method: stored
  put16(s, 0);  // time
  put16(s, kDate);
  put32(s, crc);
  put32(s, std::uint32_t(e.data.size()));
  put32(s, std::uint32_t(e.data.size()));
  put16(s, unsigned(e.name.size()));
  put16(s, 0);  // extra field length
}

void centralHeader(std::string& s, const Entry& e, std::uint32_t crc, std::uint64_t offset) {
  put32(s, kCentralSig);
  put16(s, kVersion);  // made by
  commonFields(s, e, crc);
  put16(s, 0);  // comment length
  put16(s, 0);  // disk number start
  put16(s, 0);  // internal attributes
  put32(s, 0);  // external attributes
  put32(s, std::uint32_t(offset));
  s += e.name;
}

void endRecord(std::string& s, std::size_t count, std::uint64_t cdSize, std::uint64_t cdOffset) {
  put32(s, kEndSig);
  put16(s, 0);
  put16(s, 0);
  put16(s, unsigned(count));
  put16(s, unsigned(count));
  put32(s, std::uint32_t(cdSize));
  put32(s, std::uint32_t(cdOffset));
  put16(s, 0);
}

constexpr std::uint64_t kMax32 = 0xFFFFFFFF;

// Refuses what the format cannot record instead of writing a corrupt file.
bool fits(const std::string& path, const std::vector<Entry>& entries, std::uint64_t& localSize,
          std::uint64_t& cdSize, std::string& err) {
  if (entries.size() > 0xFFFF) return fail(err, "cannot write " + path + ": more than 65535 members");
  localSize = cdSize = 0;
  for (const Entry& e : entries) {
    if (e.name.size() > 0xFFFF) return fail(err, "cannot write " + path + ": a member name is longer than 65535 bytes");
    if (e.data.size() > kMax32) return fail(err, "cannot write " + path + ": " + e.name + " is 4 GiB or larger");
    if (localSize > kMax32) return fail(err, "cannot write " + path + ": the archive passes 4 GiB");
    localSize += kLocalSize + e.name.size() + e.data.size();
    cdSize += kCentralSize + e.name.size();
  }
  if (localSize > kMax32 || cdSize > kMax32) return fail(err, "cannot write " + path + ": the archive passes 4 GiB");
  return true;
}

}  // namespace

bool read(std::string_view bytes, const std::string& label, std::vector<Entry>& entries, std::string& err) {
  const Bytes in{bytes};
  if (bytes.empty()) return fail(err, label + " is empty");
  std::uint64_t end = 0;
  if (!findEnd(in, end)) return fail(err, label + " is not a zip archive");
  std::uint64_t p = in.u32(end + 16);
  const unsigned count = in.u16(end + 10);
  if (p >= bytes.size()) return fail(err, "central directory is out of range");
  std::map<std::uint64_t, std::uint64_t> used;
  for (unsigned i = 0; i < count; ++i) {
    Member m;
    if (!centralHeader(in, p, m, err)) return false;
    p = m.next;
    if (m.name.ends_with('/')) continue;
    std::uint64_t start = 0;
    if (!dataStart(in, m, start, err) || !claim(used, m.local, start + m.compressed, m, err)) return false;
    std::string data;
    if (!memberData(in, m, start, data, err)) return false;
    entries.push_back(Entry{std::move(m.name), std::move(data), m.crc});
  }
  return true;
}

bool read(const std::string& path, std::vector<Entry>& entries, std::string& err) {
  std::string bytes;
  if (!readWholeFile(path, bytes, err)) return false;
  return read(bytes, path, entries, err);
}

bool build(const std::string& path, const std::vector<Entry>& entries, std::string& archive, std::string& err) {
  std::uint64_t localSize = 0, cdSize = 0;
  if (!fits(path, entries, localSize, cdSize, err)) return false;
  std::string central;
  central.reserve(cdSize);
  archive.clear();
  archive.reserve(localSize + cdSize + kEndSize);
  for (const Entry& e : entries) {
    const std::uint32_t crc = crc32(e.data.data(), e.data.size());
    centralHeader(central, e, crc, archive.size());
    put32(archive, kLocalSig);
    commonFields(archive, e, crc);
    archive += e.name;
    archive += e.data;
  }
  archive += central;
  endRecord(archive, entries.size(), cdSize, localSize);
  return true;
}

bool write(const std::string& path, const std::vector<Entry>& entries, std::string& err) {
  std::string archive;
  return build(path, entries, archive, err) && writeFileAtomic(path, archive, err);
}

}  // namespace velku::zip
