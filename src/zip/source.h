// Where the archive reader takes its bytes from: a buffer already in
// memory, or an open file read piece by piece, so that a large archive is
// never held twice (once whole, once as members).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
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
  // Whether the source reads the file with this device and inode number.
  virtual bool reads(std::uint64_t /*dev*/, std::uint64_t /*ino*/) const { return false; }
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

// The bytes of a stored member left in the archive file until they are
// first asked for, so that opening a map with large documents reads only
// its text. The file stays open until the bytes are read (a file replaced
// by rename meanwhile is still read as it was). The bytes are taken only if
// they have the CRC they are expected to have: the one the archive records,
// or the one checkCrc found when the member was damaged from the start.
// Anything else means the file changed behind the program's back (time
// stamps cannot tell: on many file systems they count whole seconds), and
// the bytes are refused, never taken.
class Deferred {
 public:
  // The n bytes at off of src, the member name in an archive named label.
  static std::shared_ptr<const Deferred> make(std::shared_ptr<Source> src, std::uint64_t off, std::size_t n,
                                              std::uint32_t crc, std::string name, std::string label);
  std::size_t size() const { return size_; }
  // The CRC the archive records for the member.
  std::uint32_t recordedCrc() const { return crc_; }
  // Reads the member once in pieces of a fixed size, keeping none of them,
  // and sets actual to its CRC; later reads must give bytes with that CRC.
  // False, with the reason in err, when the file cannot be read.
  [[nodiscard]] bool checkCrc(std::uint32_t& actual, std::string& err) const;
  // The bytes, read at the first call; later calls give the same view, or
  // the same error.
  [[nodiscard]] bool fetch(std::string_view& out, std::string& err) const;
  // fetch for a read that opens the member: whatever the bytes are, they
  // are taken, and actual is set to their CRC.
  [[nodiscard]] bool take(std::string_view& out, std::uint32_t& actual, std::string& err) const;

  // Reads now every deferred member of the file with this device and inode
  // number, before the file is overwritten in place.
  static void settleFile(std::uint64_t dev, std::uint64_t ino);

 private:
  Deferred(std::shared_ptr<Source> src, std::uint64_t off, std::size_t n, std::uint32_t crc, std::string name,
           std::string label);
  // Reads the bytes unless done; mutex_ is held.
  void settle() const;

  const std::uint64_t off_;
  const std::size_t size_;
  const std::uint32_t crc_;
  const std::string name_, label_;
  mutable std::mutex mutex_;
  mutable std::shared_ptr<Source> src_;  // dropped once read
  mutable std::string bytes_, error_;
  mutable std::uint32_t expect_;  // the CRC the bytes must have
  mutable bool done_ = false;
};

// The CRC-32 of the n bytes at off, read in pieces of a fixed size so that
// memory stays the same whatever n is.
[[nodiscard]] bool crcOf(Source& src, std::uint64_t off, std::uint64_t n, std::uint32_t& crc, std::string& err);

// Opens a regular file for reading; null, with "cannot read " and the path
// in err, when it cannot be opened or is not a regular file. A read that
// comes up short later (the file shrank) fails with the same message.
[[nodiscard]] std::shared_ptr<Source> openFileSource(const std::string& path, std::string& err);

// Empties s and gives it room for n bytes without touching that memory, so
// the first writes into it fault in the pages; large buffers ask for huge
// pages, which makes those faults a few hundred times rarer.
void reserveFresh(std::string& s, std::size_t n);

}  // namespace velku::zip
