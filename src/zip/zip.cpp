// The archive layer: reads archives from memory or straight from a file
// through one reader, and writes stored archives.
//
//   [reading]  Window, findEnd, readCentralHeader, dataStart, claim, memberData, fileMembers,
//              readFrom
//   [writing]  put16/put32, headers, fits, lay, build, write (owned entries or references)
#include <algorithm>
#include <map>

#include "zip/fail.h"
#include "zip/file.h"
#include "zip/source.h"
#include "zip/zip.h"

namespace velku::zip {
namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint64_t kLocalSize = 30, kCentralSize = 46, kEndSize = 22;
constexpr std::uint64_t kEndSearch = 66000;  // end record plus the longest comment, rounded up

// [reading] ------------------------------------------------------------------

// A stretch of the archive: the bytes from base on. Offsets are absolute
// and 64-bit, and every read is checked against the stretch first; values
// from the file are at most 32 bits wide, so sums of a few of them cannot
// wrap.
struct Window {
  std::string_view b;
  std::uint64_t base = 0;
  bool inside(std::uint64_t off, std::uint64_t n) const {
    return off >= base && off - base <= b.size() && n <= b.size() - (off - base);
  }
  unsigned u8(std::uint64_t off) const { return static_cast<unsigned char>(b[off - base]); }
  unsigned u16(std::uint64_t off) const { return u8(off) | u8(off + 1) << 8; }
  std::uint32_t u32(std::uint64_t off) const { return u16(off) | std::uint32_t(u16(off + 2)) << 16; }
};

bool fetch(Source& src, std::uint64_t off, std::uint64_t n, std::string& scratch, Window& w, std::string& err) {
  w.base = off;
  return src.view(off, std::size_t(n), scratch, w.b, err);
}

// The end record nearest the end whose 22 bytes all lie in the archive;
// tail holds the last kEndSearch bytes (or all of a shorter archive).
bool findEnd(const Window& tail, std::uint64_t& at) {
  const std::uint64_t size = tail.base + tail.b.size();
  if (size < kEndSize) return false;
  const std::uint64_t last = size - kEndSize;
  const std::uint64_t first = last > kEndSearch - kEndSize ? last - (kEndSearch - kEndSize) : 0;
  for (std::uint64_t p = last + 1; p-- > first;)
    if (tail.u32(p) == kEndSig) return at = p, true;
  return false;
}

struct Member {
  std::string name;
  unsigned method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0, uncompressed = 0, local = 0;
  std::uint64_t next = 0;  // where the following central header starts
};

// cd holds everything from the directory's start to the end of the archive.
bool readCentralHeader(const Window& cd, std::uint64_t p, Member& m, std::string& err) {
  if (!cd.inside(p, kCentralSize) || cd.u32(p) != kCentralSig) return fail(err, "malformed central directory");
  const unsigned nameLen = cd.u16(p + 28);
  if (!cd.inside(p + kCentralSize, nameLen)) return fail(err, "malformed central directory");
  m.method = cd.u16(p + 10);
  m.crc = cd.u32(p + 16);
  m.compressed = cd.u32(p + 20);
  m.uncompressed = cd.u32(p + 24);
  m.local = cd.u32(p + 42);
  m.name.assign(cd.b.substr(p - cd.base + kCentralSize, nameLen));
  m.next = p + kCentralSize + nameLen + cd.u16(p + 30) + cd.u16(p + 32);
  return true;
}

// Where the member's data starts, checked to lie inside the archive.
bool dataStart(Source& src, const Member& m, std::string& scratch, std::uint64_t& start, std::string& err) {
  const auto inArchive = [&](std::uint64_t off, std::uint64_t n) { return off <= src.size() && n <= src.size() - off; };
  Window local;
  if (!inArchive(m.local, kLocalSize)) return fail(err, "malformed local header for " + m.name);
  if (!fetch(src, m.local, kLocalSize, scratch, local, err)) return false;
  if (local.u32(m.local) != kLocalSig) return fail(err, "malformed local header for " + m.name);
  start = m.local + kLocalSize + local.u16(m.local + 26) + local.u16(m.local + 28);
  if (!inArchive(start, m.compressed)) return fail(err, "entry data runs past the end: " + m.name);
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

bool memberData(Source& src, const Member& m, std::uint64_t start, std::string& scratch, std::string& data,
                std::string& err) {
  if (m.method == 0) return src.copy(start, std::size_t(m.compressed), data, err);
  if (m.method != 8) return fail(err, m.name + ": unsupported compression method " + std::to_string(m.method));
  std::string_view packed;
  if (!src.view(start, std::size_t(m.compressed), scratch, packed, err)) return false;
  std::string msg;
  if (!inflate(packed.data(), packed.size(), m.uncompressed, data, msg, m.uncompressed))
    return fail(err, m.name + ": " + msg);
  return true;
}

// The file members the central directory lists (directories left out),
// and what they will take in memory once read, by their declared sizes: a
// few kilobytes of archive may declare gigabytes, and such an archive is
// refused before anything is allocated.
bool fileMembers(const Window& cd, std::uint64_t p, unsigned count, std::vector<Member>& members,
                 std::uint64_t& total, std::string& err) {
  total = 0;
  for (unsigned i = 0; i < count; ++i) {
    Member m;
    if (!readCentralHeader(cd, p, m, err)) return false;
    p = m.next;
    if (m.name.ends_with('/')) continue;
    total += m.method == 0 ? m.compressed : m.method == 8 ? m.uncompressed : 0;
    members.push_back(std::move(m));
  }
  return true;
}

// The reader both forms share.
bool readFrom(const std::shared_ptr<Source>& shared, const std::string& label, std::size_t deferFrom,
              std::vector<Entry>& entries, std::string& err) {
  Source& src = *shared;
  const std::uint64_t size = src.size();
  if (size == 0) return fail(err, label + " is empty");
  std::string tailBytes, cdBytes, scratch;
  Window tail, cd;
  if (!fetch(src, size - std::min(size, kEndSearch), std::min(size, kEndSearch), tailBytes, tail, err)) return false;
  std::uint64_t end = 0;
  if (!findEnd(tail, end)) return fail(err, label + " is not a zip archive");
  std::uint64_t p = tail.u32(end + 16);
  const unsigned count = tail.u16(end + 10);
  if (p >= size) return fail(err, "central directory is out of range");
  if (p >= tail.base)
    cd = Window{tail.b.substr(p - tail.base), p};
  else if (!fetch(src, p, size - p, cdBytes, cd, err))
    return false;
  std::vector<Member> members;
  std::uint64_t need = 0;
  if (!fileMembers(cd, p, count, members, need, err)) return false;
  if (need > memoryBudget()) return fail(err, tooLargeMessage(label, need));
  std::map<std::uint64_t, std::uint64_t> used;
  for (Member& m : members) {
    std::uint64_t start = 0;
    if (!dataStart(src, m, scratch, start, err) || !claim(used, m.local, start + m.compressed, m, err)) return false;
    if (m.method == 0 && m.compressed >= deferFrom) {
      auto later = Deferred::make(shared, start, std::size_t(m.compressed), m.crc, m.name, label);
      entries.push_back(Entry{std::move(m.name), {}, m.crc, std::move(later)});
      continue;
    }
    std::string data;
    if (!memberData(src, m, start, scratch, data, err)) return false;
    entries.push_back(Entry{std::move(m.name), std::move(data), m.crc, nullptr});
  }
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
void commonFields(std::string& s, const MemberRef& e, std::uint32_t crc) {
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

void putCentralHeader(std::string& s, const MemberRef& e, std::uint32_t crc, std::uint64_t offset) {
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
bool fits(const std::string& path, const std::vector<MemberRef>& entries, std::uint64_t& localSize,
          std::uint64_t& cdSize, std::string& err) {
  if (entries.size() > 0xFFFF) return fail(err, "cannot write " + path + ": more than 65535 members");
  localSize = cdSize = 0;
  for (const MemberRef& e : entries) {
    if (e.name.size() > 0xFFFF) return fail(err, "cannot write " + path + ": a member name is longer than 65535 bytes");
    if (e.data.size() > kMax32) return fail(err, "cannot write " + path + ": " + std::string(e.name) + " is 4 GiB or larger");
    if (localSize > kMax32) return fail(err, "cannot write " + path + ": the archive passes 4 GiB");
    localSize += kLocalSize + e.name.size() + e.data.size();
    cdSize += kCentralSize + e.name.size();
  }
  if (localSize > kMax32 || cdSize > kMax32) return fail(err, "cannot write " + path + ": the archive passes 4 GiB");
  return true;
}

// An archive as the pieces of its file in order: each member's local
// header and name (kept in heads), its data (the entry's own bytes, not a
// copy), then the central directory and end record (kept in tail).
struct Layout {
  std::string heads, tail;
  std::vector<std::string_view> pieces;
};

bool lay(const std::string& path, const std::vector<MemberRef>& entries, Layout& out, std::string& err) {
  std::uint64_t localSize = 0, cdSize = 0;
  if (!fits(path, entries, localSize, cdSize, err)) return false;
  out.heads.reserve((kLocalSize + 1) * entries.size());
  out.tail.reserve(cdSize + kEndSize);
  std::vector<std::size_t> headEnds;
  headEnds.reserve(entries.size());
  std::uint64_t offset = 0;
  for (const MemberRef& e : entries) {
    const std::uint32_t crc = crc32(e.data.data(), e.data.size());
    putCentralHeader(out.tail, e, crc, offset);
    put32(out.heads, kLocalSig);
    commonFields(out.heads, e, crc);
    out.heads += e.name;
    headEnds.push_back(out.heads.size());
    offset += kLocalSize + e.name.size() + e.data.size();
  }
  endRecord(out.tail, entries.size(), cdSize, localSize);
  // The views are taken once heads has stopped growing.
  const std::string_view heads = out.heads;
  out.pieces.reserve(2 * entries.size() + 1);
  for (std::size_t i = 0, from = 0; i < entries.size(); from = headEnds[i++]) {
    out.pieces.push_back(heads.substr(from, headEnds[i] - from));
    out.pieces.push_back(entries[i].data);
  }
  out.pieces.push_back(out.tail);
  return true;
}

std::vector<MemberRef> refs(const std::vector<Entry>& entries) {
  std::vector<MemberRef> out;
  out.reserve(entries.size());
  for (const Entry& e : entries) out.push_back(MemberRef{e.name, e.data});
  return out;
}

}  // namespace

bool read(std::string_view bytes, const std::string& label, std::vector<Entry>& entries, std::string& err) {
  return readFrom(std::make_shared<MemorySource>(bytes), label, noLimit, entries, err);
}

bool read(const std::string& path, std::vector<Entry>& entries, std::string& err, std::size_t deferFrom) {
  const std::shared_ptr<Source> src = openFileSource(path, err);
  return src && readFrom(src, path, deferFrom, entries, err);
}

bool build(const std::string& path, const std::vector<Entry>& entries, std::string& archive, std::string& err) {
  Layout layout;
  if (!lay(path, refs(entries), layout, err)) return false;
  archive.clear();
  std::size_t total = 0;
  for (std::string_view piece : layout.pieces) total += piece.size();
  archive.reserve(total);
  for (std::string_view piece : layout.pieces) archive += piece;
  return true;
}

bool write(const std::string& path, const std::vector<Entry>& entries, std::string& err) {
  return write(path, refs(entries), err);
}

bool write(const std::string& path, const std::vector<MemberRef>& members, std::string& err) {
  Layout layout;
  return lay(path, members, layout, err) && writeFileAtomic(path, layout.pieces, err);
}

}  // namespace velku::zip
