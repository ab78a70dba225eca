// The text cache's files: their bytes, their names, reading, writing and
// the bound.
#include "papers/text_cache.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "files/file.h"
#include "zip/zip.h"

namespace velku {

namespace {

// decodeCacheFile rejects any file that does not start with kMagic. kMaxReason cuts the reason
// when writing, and a stored length above it rejects the file when reading.
constexpr std::string_view kMagic = "velku text cache 1\n";
constexpr std::string_view kSuffix = ".vktext";
constexpr std::size_t kMaxReason = 200;

// Low byte first: 0x0102 is written as 02 01 followed by six zero bytes.
void putU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Reads bytes 7 down to 0, so byte 0 ends up lowest. The caller must pass at least 8 bytes;
// nothing here checks.
std::uint64_t getU64(std::string_view s) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[std::size_t(i)]);
  return v;
}

// Whether the name is one this cache gives its files: 8 hex digits, "-",
// decimal digits and the suffix.
bool isCacheName(const std::string& name) {
  // The name needs at least one digit between "-" and ".vktext", as in "00a1b2c3-5120.vktext".
  // Uppercase hex also passes, though fileFor writes only lowercase.
  if (name.size() <= 9 + kSuffix.size() || name[8] != '-' || !name.ends_with(kSuffix)) return false;
  for (std::size_t i = 0; i + kSuffix.size() < name.size(); ++i) {
    const char c = name[i];
    const bool ok = i < 8 ? std::isxdigit(static_cast<unsigned char>(c)) != 0
                          : i == 8 || std::isdigit(static_cast<unsigned char>(c)) != 0;
    if (!ok) return false;
  }
  return true;
}

}  // namespace

// Magic, CRC-32 and size of the document (8 bytes each, little-endian),
// the reason's length and bytes, then encodeDocText (with its own CRC).
std::string encodeCacheFile(std::uint32_t crc, std::uint64_t size, const DocText& text, const std::string& reason) {
  // The magic is 19 bytes, so with the three 8-byte fields the header (head in decodeCacheFile) is
  // 43 bytes. A 5-byte reason puts encodeDocText's bytes at offset 48.
  std::string out(kMagic);
  putU64(out, crc);
  putU64(out, size);
  const std::string kept = reason.substr(0, kMaxReason);
  putU64(out, kept.size());
  out += kept;
  out += encodeDocText(text);
  return out;
}

bool decodeCacheFile(std::string_view bytes, std::uint32_t crc, std::uint64_t size, DocText& text,
                     std::string& reason) {
  // The header is checked for length before any getU64, so each 8-byte read below is in range.
  const std::size_t head = kMagic.size() + 24;
  if (bytes.size() < head || bytes.substr(0, kMagic.size()) != kMagic) return false;
  const std::string_view key = bytes.substr(kMagic.size());
  // Matching the stored CRC and size rejects a file whose contents were made for other bytes, even
  // though it has the expected name.
  if (getU64(key) != crc || getU64(key.substr(8)) != size) return false;
  const std::uint64_t reasonSize = getU64(key.substr(16));
  // The subtraction cannot wrap because bytes.size() >= head was checked above. Together the two
  // tests keep both substr calls within the bytes.
  if (reasonSize > kMaxReason || reasonSize > bytes.size() - head) return false;
  if (!decodeDocText(bytes.substr(head + reasonSize), text)) return false;
  reason = std::string(bytes.substr(head, reasonSize));
  return true;
}

std::string TextCache::fileFor(std::uint32_t crc, std::uint64_t size) const {
  char name[48];
  // For crc 0x1a2b3c and size 5120 this gives "001a2b3c-5120", the form isCacheName accepts.
  // folder_ must already end in a separator.
  std::snprintf(name, sizeof name, "%08x-%llu", crc, static_cast<unsigned long long>(size));
  return folder_ + name + std::string(kSuffix);
}

bool TextCache::load(std::uint32_t crc, std::uint64_t size, DocText& text, std::string& reason) const {
  const std::string file = fileFor(crc, size);
  std::string bytes, err;
  // Any read or decode failure counts as a miss, and the caller then stores the text anew.
  if (!readWholeFile(file, bytes, err) || !decodeCacheFile(bytes, crc, size, text, reason)) return false;
  std::error_code ec;
  // trim orders files by last write time, so touching the file marks this hit as a use. A failed
  // touch is ignored and only makes the file look older.
  std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now(), ec);
  return true;
}

bool TextCache::store(std::uint32_t crc, std::uint64_t size, const DocText& text, const std::string& reason,
                      std::string& err) const {
  std::error_code ec;
  // Errors here are ignored; if the folder is missing, writeFileSafely fails and reports it.
  std::filesystem::create_directories(folder_, ec);
  if (!writeFileSafely(fileFor(crc, size), encodeCacheFile(crc, size, text, reason), err)) return false;
  // The file just written has the newest time, so trim removes it only after every older cache
  // file.
  trim();
  return true;
}

void TextCache::trim() const {
  struct Entry {
    std::filesystem::path path;
    std::filesystem::file_time_type used;
    std::uint64_t size;
  };
  std::vector<Entry> entries;
  std::uint64_t total = 0;
  std::error_code ec;
  // An unreadable folder yields no entries. Files without a cache name are neither counted nor
  // removed.
  for (const auto& e : std::filesystem::directory_iterator(folder_, ec)) {
    std::error_code one;
    if (!e.is_regular_file(one) || !isCacheName(e.path().filename().string())) continue;
    Entry entry{e.path(), e.last_write_time(one), e.file_size(one)};
    // An entry whose time or size could not be read is left out of both the total and the removal.
    if (one) continue;
    total += entry.size;
    entries.push_back(std::move(entry));
  }
  // Oldest first, so removal starts with the files used longest ago.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
  for (const Entry& e : entries) {
    if (total <= limit_) break;
    std::error_code one;
    // A file that cannot be removed keeps its size in total, so the loop moves on to the next one.
    if (std::filesystem::remove(e.path, one)) total -= e.size;
  }
}

}  // namespace velku
