// The archive layer: reads archives from memory or straight from a file
// through one reader, and writes stored archives.
//
//   [reading]  Window, findEnd, Directory, findZip64End, readZip64Extra, readCentralHeader, dataStart,
//              claim, memberData, fileMembers, readFrom
//   [writing]  put16/put32/put64, headers, ZIP64 records, fits, lay, build, write (owned entries or
//              references)
#include <algorithm>
#include <map>

#include "files/crc32.h"
#include "files/fail.h"
#include "files/file.h"
#include "zip/source.h"
#include "zip/zip.h"

namespace velku::zip {
namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kZip64EndSig = 0x06064b50, kZip64LocatorSig = 0x07064b50;
constexpr unsigned kZip64ExtraId = 0x0001;
constexpr std::uint64_t kLocalSize = 30, kCentralSize = 46, kEndSize = 22;
constexpr std::uint64_t kZip64EndSize = 56, kZip64LocatorSize = 20;
constexpr std::uint64_t kMax16 = 0xFFFF, kMax32 = 0xFFFFFFFF;
constexpr std::uint64_t kEndSearch = 66000;  // end record plus the longest comment, rounded up

// [reading] ------------------------------------------------------------------

// A stretch of the archive: the bytes from base on. Offsets are absolute
// and 64-bit, and every read is checked against the stretch first. Values
// from the file may be 64 bits wide (ZIP64); each is checked against the
// archive's size before it is added to anything, so sums cannot wrap.
struct Window {
  std::string_view b;
  std::uint64_t base = 0;
  bool inside(std::uint64_t off, std::uint64_t n) const {
    return off >= base && off - base <= b.size() && n <= b.size() - (off - base);
  }
  unsigned u8(std::uint64_t off) const { return static_cast<unsigned char>(b[off - base]); }
  unsigned u16(std::uint64_t off) const { return u8(off) | u8(off + 1) << 8; }
  std::uint32_t u32(std::uint64_t off) const { return u16(off) | std::uint32_t(u16(off + 2)) << 16; }
  std::uint64_t u64(std::uint64_t off) const { return u32(off) | std::uint64_t(u32(off + 4)) << 32; }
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

// Where the central directory is and how many headers it holds, from the
// end record or, in a ZIP64 archive, from the ZIP64 end record its locator
// points to.
struct Directory {
  std::uint64_t offset = 0, count = 0;
};

// The ZIP64 end record's counts, when a locator stands right before the end
// record at end. Archives with more than 65,535 members, or a directory
// past 4 GiB, keep the true values only there.
bool findZip64End(Source& src, const Window& tail, std::uint64_t end, Directory& dir, bool& found,
                  std::string& err) {
  found = false;
  if (end < kZip64LocatorSize || !tail.inside(end - kZip64LocatorSize, kZip64LocatorSize)) return true;
  const std::uint64_t loc = end - kZip64LocatorSize;
  if (tail.u32(loc) != kZip64LocatorSig) return true;
  const std::uint64_t at = tail.u64(loc + 8);
  if (at > loc || loc - at < kZip64EndSize) return fail(err, "malformed ZIP64 end record");
  std::string bytes;
  Window rec;
  if (!fetch(src, at, kZip64EndSize, bytes, rec, err)) return false;
  if (rec.u32(at) != kZip64EndSig) return fail(err, "malformed ZIP64 end record");
  dir.count = rec.u64(at + 32);
  dir.offset = rec.u64(at + 48);
  found = true;
  return true;
}

struct Member {
  std::string name;
  unsigned method = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0, uncompressed = 0, local = 0;
  std::uint64_t next = 0;  // where the following central header starts
};

// The 64-bit values of a ZIP64 extra field in the extras at [from, to):
// each of the sizes and the offset that reads all ones in the header is
// there, in that order.
bool readZip64Extra(const Window& cd, std::uint64_t from, std::uint64_t to, Member& m, std::string& err) {
  for (std::uint64_t p = from; p + 4 <= to;) {
    const unsigned id = cd.u16(p), len = cd.u16(p + 2);
    if (p + 4 + len > to) return true;  // a cut extra field: nothing of ours follows
    if (id == kZip64ExtraId) {
      std::uint64_t q = p + 4;
      for (std::uint64_t* field : {&m.uncompressed, &m.compressed, &m.local}) {
        if (*field != kMax32) continue;
        if (q + 8 > p + 4 + len) return fail(err, "malformed ZIP64 extra field for " + m.name);
        *field = cd.u64(q);
        q += 8;
      }
      return true;
    }
    p += 4 + len;
  }
  return true;
}

// cd holds everything from the directory's start to the end of the archive.
bool readCentralHeader(const Window& cd, std::uint64_t p, Member& m, std::string& err) {
  if (!cd.inside(p, kCentralSize) || cd.u32(p) != kCentralSig) return fail(err, "malformed central directory");
  const unsigned nameLen = cd.u16(p + 28), extraLen = cd.u16(p + 30);
  if (!cd.inside(p + kCentralSize, nameLen)) return fail(err, "malformed central directory");
  m.method = cd.u16(p + 10);
  m.crc = cd.u32(p + 16);
  m.compressed = cd.u32(p + 20);
  m.uncompressed = cd.u32(p + 24);
  m.local = cd.u32(p + 42);
  m.name.assign(cd.b.substr(p - cd.base + kCentralSize, nameLen));
  const std::uint64_t extra = p + kCentralSize + nameLen;
  if ((m.compressed == kMax32 || m.uncompressed == kMax32 || m.local == kMax32) && cd.inside(extra, extraLen) &&
      !readZip64Extra(cd, extra, extra + extraLen, m, err))
    return false;
  m.next = extra + extraLen + cd.u16(p + 32);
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
bool fileMembers(const Window& cd, std::uint64_t p, std::uint64_t count, std::vector<Member>& members,
                 std::uint64_t& total, std::string& err) {
  total = 0;
  // Each header takes 46 bytes at least: a count the directory cannot
  // hold is refused before anything is reserved for it.
  if (count > cd.b.size() / kCentralSize) return fail(err, "malformed central directory");
  members.reserve(std::size_t(count));
  for (std::uint64_t i = 0; i < count; ++i) {
    Member m;
    if (!readCentralHeader(cd, p, m, err)) return false;
    p = m.next;
    if (m.name.ends_with('/')) continue;
    const std::uint64_t need = m.method == 0 ? m.compressed : m.method == 8 ? m.uncompressed : 0;
    total = need > ~std::uint64_t(0) - total ? ~std::uint64_t(0) : total + need;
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
  Directory dir{tail.u32(end + 16), tail.u16(end + 10)};
  bool zip64 = false;
  if (!findZip64End(src, tail, end, dir, zip64, err)) return false;
  const std::uint64_t p = dir.offset;
  if (p >= size) return fail(err, "central directory is out of range");
  if (p >= tail.base)
    cd = Window{tail.b.substr(p - tail.base), p};
  else if (!fetch(src, p, size - p, cdBytes, cd, err))
    return false;
  std::vector<Member> members;
  std::uint64_t need = 0;
  if (!fileMembers(cd, p, dir.count, members, need, err)) return false;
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

void put64(std::string& s, std::uint64_t v) {
  put32(s, std::uint32_t(v));
  put32(s, std::uint32_t(v >> 32));
}

constexpr unsigned kVersion = 20, kVersion64 = 45;
constexpr unsigned kDate = 0x0021;  // 1 January 1980; time 0 is midnight

// What one member's headers record. A size or offset of 4 GiB or more
// reads all ones in its 32-bit field, and the true value goes into a ZIP64
// extra field; members that need none are written exactly as before ZIP64.
struct Head {
  std::uint32_t crc = 0;
  std::uint64_t size = 0, offset = 0;
  bool bigSize() const { return size >= kMax32; }
  bool bigOffset() const { return offset >= kMax32; }
};

std::uint32_t field32(std::uint64_t v) { return v >= kMax32 ? std::uint32_t(kMax32) : std::uint32_t(v); }

// The ZIP64 extra field: the local header gives both sizes when they are
// large; the central one gives each large value, sizes before the offset.
std::string zip64Extra(const Head& h, bool central) {
  std::string x;
  if (h.bigSize()) put64(x, h.size), put64(x, h.size);
  if (central && h.bigOffset()) put64(x, h.offset);
  if (x.empty()) return x;
  std::string out;
  put16(out, kZip64ExtraId);
  put16(out, unsigned(x.size()));
  return out + x;
}

// The fields local and central headers share, from "version needed" on.
void commonFields(std::string& s, const MemberRef& e, const Head& h, std::size_t extraLen) {
  put16(s, extraLen ? kVersion64 : kVersion);
  put16(s, 0);  // flags
  put16(s, 0);  // method: stored
  put16(s, 0);  // time
  put16(s, kDate);
  put32(s, h.crc);
  put32(s, field32(h.size));
  put32(s, field32(h.size));
  put16(s, unsigned(e.name.size()));
  put16(s, unsigned(extraLen));
}

void putLocalHeader(std::string& s, const MemberRef& e, const Head& h) {
  const std::string extra = zip64Extra(h, false);
  put32(s, kLocalSig);
  commonFields(s, e, h, extra.size());
  s += e.name;
  s += extra;
}

void putCentralHeader(std::string& s, const MemberRef& e, const Head& h) {
  const std::string extra = zip64Extra(h, true);
  put32(s, kCentralSig);
  put16(s, extra.empty() ? kVersion : kVersion64);  // made by
  commonFields(s, e, h, extra.size());
  put16(s, 0);  // comment length
  put16(s, 0);  // disk number start
  put16(s, 0);  // internal attributes
  put32(s, 0);  // external attributes
  put32(s, field32(h.offset));
  s += e.name;
  s += extra;
}

std::uint64_t localHeaderSize(const MemberRef& e, const Head& h) {
  return kLocalSize + e.name.size() + zip64Extra(h, false).size();
}

// The end of the archive: the ZIP64 end record and its locator when a
// count or offset does not fit the classic record, which then holds all
// ones in those fields; the classic end record always.
void endRecords(std::string& s, std::uint64_t count, std::uint64_t cdSize, std::uint64_t cdOffset) {
  if (count > kMax16 || cdSize >= kMax32 || cdOffset >= kMax32) {
    const std::uint64_t at = cdOffset + cdSize;
    put32(s, kZip64EndSig);
    put64(s, kZip64EndSize - 12);  // the record's size after this field
    put16(s, kVersion64);          // made by
    put16(s, kVersion64);          // needed
    put32(s, 0);                   // this disk
    put32(s, 0);                   // the directory's disk
    put64(s, count);
    put64(s, count);
    put64(s, cdSize);
    put64(s, cdOffset);
    put32(s, kZip64LocatorSig);
    put32(s, 0);  // the ZIP64 end record's disk
    put64(s, at);
    put32(s, 1);  // disks
  }
  put32(s, kEndSig);
  put16(s, 0);
  put16(s, 0);
  put16(s, unsigned(std::min(count, kMax16)));
  put16(s, unsigned(std::min(count, kMax16)));
  put32(s, field32(cdSize));
  put32(s, field32(cdOffset));
  put16(s, 0);
}

// Refuses what the format cannot record instead of writing a corrupt file.
bool fits(const std::string& path, const std::vector<MemberRef>& entries, std::string& err) {
  for (const MemberRef& e : entries)
    if (e.name.size() > 0xFFFF) return fail(err, "cannot write " + path + ": a member name is longer than 65535 bytes");
  return true;
}

// An archive as the pieces of its file in order: each member's local
// header and name (kept in heads), its data (the entry's own bytes, not a
// copy), then the central directory and end records (kept in tail).
struct Layout {
  std::string heads, tail;
  std::vector<std::string_view> pieces;
};

bool lay(const std::string& path, const std::vector<MemberRef>& entries, Layout& out, std::string& err) {
  if (!fits(path, entries, err)) return false;
  out.heads.reserve((kLocalSize + 1) * entries.size());
  out.tail.reserve((kCentralSize + 1) * entries.size() + kEndSize);
  std::vector<std::size_t> headEnds;
  headEnds.reserve(entries.size());
  std::uint64_t offset = 0;
  for (const MemberRef& e : entries) {
    const Head h{e.crc ? *e.crc : crc32(e.data.data(), e.data.size()), e.data.size(), offset};
    putCentralHeader(out.tail, e, h);
    putLocalHeader(out.heads, e, h);
    headEnds.push_back(out.heads.size());
    offset += localHeaderSize(e, h) + e.data.size();
  }
  endRecords(out.tail, entries.size(), out.tail.size(), offset);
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
  for (const Entry& e : entries) out.push_back(MemberRef{e.name, e.data, std::nullopt});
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
  return lay(path, members, layout, err) && writeFileSafely(path, layout.pieces, err);
}

bool crcMatches(const Entry& e) {
  std::string_view data = e.data;
  std::string err;
  if (e.deferred && !e.deferred->fetch(data, err)) return false;
  return crc32(data.data(), data.size()) == e.crc;
}

}  // namespace velku::zip
