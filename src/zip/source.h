// Where the archive reader takes its bytes from: a buffer already in
// memory, or an open file read piece by piece, so that a large archive is
// never held twice (once whole, once as members).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace velku::zip {

class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t size() const = 0;
  // The n bytes at off, which the caller has checked to lie inside: a view
  // of memory the source keeps, or of scratch, which is overwritten.
  [[nodiscard]] virtual bool view(std::uint64_t off, std::size_t n, std::string& scratch, std::string_view& out,
                                  std::string& err) = 0;
  // Replaces out with the n bytes at off.
  [[nodiscard]] virtual bool copy(std::uint64_t off, std::size_t n, std::string& out, std::string& err) = 0;
};

class MemorySource final : public Source {
 public:
  explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool view(std::uint64_t off, std::size_t n, std::string& scratch, std::string_view& out, std::string& err) override;
  bool copy(std::uint64_t off, std::size_t n, std::string& out, std::string& err) override;

 private:
  std::string_view bytes_;
};

// Opens a regular file for reading; null, with "cannot read " and the path
// in err, when it cannot be opened or is not a regular file. A read that
// comes up short later (the file shrank) fails with the same message.
[[nodiscard]] std::unique_ptr<Source> openFileSource(const std::string& path, std::string& err);

// Empties s and gives it room for n bytes without touching that memory, so
// the first writes into it fault in the pages; large buffers ask for huge
// pages, which makes those faults a few hundred times rarer.
void reserveFresh(std::string& s, std::size_t n);

}  // namespace velku::zip
