// Pieces end after lines chosen by the lines' own bytes, not by where they
// fall: a change to one line then changes the pieces around it only, and
// every other piece lines up with the previous version's, even when lines
// were added or removed before it.
#include "app/shared_text.h"

#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace velku {

namespace {

// About one line in this many ends a piece; pieces are at least minPiece
// bytes and end at the first line end after maxPiece.
constexpr std::uint32_t kCutEvery = 32;
constexpr std::size_t kMinPiece = 512, kMaxPiece = 64 * 1024;

std::uint32_t lineHash(std::string_view line) {
  std::uint32_t h = 2166136261u;  // FNV-1a
  for (char c : line) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

}  // namespace

SharedText::SharedText(std::string_view text, const SharedText* like) : size_(text.size()) {
  std::unordered_map<std::string_view, const std::shared_ptr<const std::string>*> known;
  if (like) {
    known.reserve(like->pieces_.size());
    for (const auto& piece : like->pieces_) known.emplace(*piece, &piece);
  }
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size()) {
      const std::size_t feed = text.find('\n', end);
      const std::size_t lineEnd = feed == std::string_view::npos ? text.size() : feed + 1;
      const std::string_view line = text.substr(end, lineEnd - end);
      end = lineEnd;
      const std::size_t length = end - start;
      if (length >= kMaxPiece || (length >= kMinPiece && lineHash(line) % kCutEvery == 0)) break;
    }
    const std::string_view piece = text.substr(start, end - start);
    const auto found = known.find(piece);
    pieces_.push_back(found != known.end() ? *found->second
                                           : std::make_shared<const std::string>(piece));
    start = end;
  }
}

std::string SharedText::str() const {
  std::string out;
  out.reserve(size_);
  for (const auto& piece : pieces_) out += *piece;
  return out;
}

std::size_t SharedText::sharedBytes(const SharedText& other) const {
  std::unordered_set<const std::string*> theirs;
  for (const auto& piece : other.pieces_) theirs.insert(piece.get());
  std::size_t bytes = 0;
  for (const auto& piece : pieces_)
    if (theirs.count(piece.get())) bytes += piece->size();
  return bytes;
}

bool SharedText::operator==(std::string_view text) const {
  if (text.size() != size_) return false;
  std::size_t at = 0;
  for (const auto& piece : pieces_) {
    if (text.compare(at, piece->size(), *piece) != 0) return false;
    at += piece->size();
  }
  return true;
}

}  // namespace velku
