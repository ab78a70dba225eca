// ZIP archives: the reader (stored and deflated members, large stored ones
// optionally left in the file until needed), the writer (stored members)
// and the inflate decoder. Members are checked with files/crc32.h.
//
//   [entries]  Entry, MemberRef, crcMatches
//   [archive]  read (file and in-memory forms), write, build
//   [codecs]   inflate
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velku::zip {

inline constexpr std::size_t noLimit = std::numeric_limits<std::size_t>::max();

// [entries] -----------------------------------------------------------------

class Deferred;

struct Entry {
  std::string name;       // as stored in the archive, "/" as separator
  std::string data;       // uncompressed content
  std::uint32_t crc = 0;  // the CRC-32 the archive records for the member
  // Set instead of data for a stored member left in the file until it is
  // needed (see read).
  std::shared_ptr<const Deferred> deferred = nullptr;
};

// A member to be written, by reference: the name and the bytes stay where
// the caller keeps them, so a large document store is written without a
// copy of it being made first.
struct MemberRef {
  std::string_view name;
  std::string_view data;
  // The CRC to record instead of the data's own: a damaged member is
  // written with the CRC it was read with, so the damage stays visible.
  std::optional<std::uint32_t> crc = std::nullopt;
};

// Whether the member's data has the CRC the archive records for it (a
// deferred member is read for it). The reader does not check CRCs itself;
// callers that care ask here.
[[nodiscard]] bool crcMatches(const Entry& e);

// [archive] -----------------------------------------------------------------

// Appends the file members (not the directories) of the archive at path.
// Stored members of deferFrom bytes or more are not read: their entries
// carry a Deferred that reads them from the file when asked.
[[nodiscard]] bool read(const std::string& path, std::vector<Entry>& entries, std::string& err,
                        std::size_t deferFrom = noLimit);

// The same on an archive already in memory; label stands for the path in
// the messages that name the file.
[[nodiscard]] bool read(std::string_view bytes, const std::string& label, std::vector<Entry>& entries,
                        std::string& err);

// Writes the entries, stored, as an archive at path (through
// writeFileSafely, so a failed write leaves any old file as it was).
[[nodiscard]] bool write(const std::string& path, const std::vector<Entry>& entries, std::string& err);
[[nodiscard]] bool write(const std::string& path, const std::vector<MemberRef>& members, std::string& err);

// Builds the archive bytes that write puts in the file. More than 65,535
// members, or a size or offset of 4 GiB or more, are written as ZIP64;
// archives that need none of it have no ZIP64 record or field. Fails,
// naming path, for a member name longer than 65,535 bytes.
[[nodiscard]] bool build(const std::string& path, const std::vector<Entry>& entries, std::string& archive,
                         std::string& err);

// [codecs] -----------------------------------------------------------------

// Decodes raw DEFLATE data and appends it to out. expected only sizes the
// first reservation. Decoding fails once the output of this call would pass
// limit bytes.
[[nodiscard]] bool inflate(const void* data, std::size_t size, std::size_t expected, std::string& out,
                           std::string& err, std::size_t limit = noLimit);

}  // namespace velku::zip
