// A long text kept in pieces that neighbouring versions of it share: the
// history keeps hundreds of versions of a map's text that differ in a few
// lines each, and should not hold hundreds of whole copies.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velku {

class SharedText {
 public:
  // The text cut into pieces; a piece equal to one of like's is that piece,
  // shared rather than copied.
  explicit SharedText(std::string_view text, const SharedText* like = nullptr);

  std::string str() const;  // the whole text
  std::size_t size() const { return size_; }
  // How many of this text's bytes lie in pieces that other holds too.
  std::size_t sharedBytes(const SharedText& other) const;

  bool operator==(std::string_view text) const;
  bool operator==(const SharedText& other) const { return *this == std::string_view(other.str()); }

 private:
  std::vector<std::shared_ptr<const std::string>> pieces_;
  std::size_t size_ = 0;
};

}  // namespace velku
