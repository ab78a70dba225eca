// Documents' text kept between runs, one file per document in a folder of
// the preferences (index/), named by the document's CRC-32 and size, so a
// map opened again reads none of its documents. A file that is damaged,
// foreign or made for other bytes is ignored and written anew. The folder
// is kept under a bound: past it the files used longest ago go first.
#pragma once

#include <cstdint>
#include <string>

#include "papers/doc_text.h"

namespace velku {

inline constexpr std::uint64_t kTextCacheLimit = std::uint64_t(200) << 20;

class TextCache {
 public:
  // folder ends with a separator; it is made when first written.
  explicit TextCache(std::string folder, std::uint64_t limit = kTextCacheLimit)
      : folder_(std::move(folder)), limit_(limit) {}

  // The text kept for the bytes with this CRC-32 and size, and the reason
  // kept with it when they had no text to give; false when nothing sound
  // is kept. A hit counts as a use for the bound.
  [[nodiscard]] bool load(std::uint32_t crc, std::uint64_t size, DocText& text, std::string& reason) const;
  // Keeps it (through the safe writer), then trims the folder to the
  // bound; false with err when the file cannot be written.
  [[nodiscard]] bool store(std::uint32_t crc, std::uint64_t size, const DocText& text, const std::string& reason,
                           std::string& err) const;
  // Removes the files used longest ago until the folder's files of this
  // cache hold at most the bound.
  void trim() const;

  std::string fileFor(std::uint32_t crc, std::uint64_t size) const;
  const std::string& folder() const { return folder_; }

 private:
  std::string folder_;
  std::uint64_t limit_;
};

// A cache file's bytes, and the other way (false for anything else,
// including a file made for other bytes).
std::string encodeCacheFile(std::uint32_t crc, std::uint64_t size, const DocText& text, const std::string& reason);
[[nodiscard]] bool decodeCacheFile(std::string_view bytes, std::uint32_t crc, std::uint64_t size, DocText& text,
                                   std::string& reason);

}  // namespace velku
