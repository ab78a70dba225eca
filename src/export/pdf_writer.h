// The bottom layer of the PDF output: numbered objects and streams collected
// in one byte string, closed by the cross-reference table and the trailer,
// and the two number formatters every other PDF file uses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velku {

// "%PDF-1.6", then a comment of four high bytes that marks the file as
// binary for tools that sniff it.
inline constexpr std::string_view pdfHeader{"%PDF-1.6\n%\xE2\xE3\xCF\xD3\n", 15};

class Writer {
 public:
  std::string out;                     // the file as written so far
  std::vector<std::uint64_t> offsets;  // offset of object i at i - 1; 0 while unwritten

  // Hands out the next object number.
  int reserve();
  void begin(int index, std::string_view body);
  void beginStream(int index, std::string_view dict, std::string_view data);
  // Appends the cross-reference table and trailer; returns the whole file.
  std::string finish(int root, int info);

 private:
  void markOffset(int index);
};

// data compressed with zlib's deflate at level (0 to 9: its best by
// default), as a /FlateDecode stream holds it; "" when zlib fails.
std::string flate(std::string_view data, int level = 9);

// The shortest PDF number with at most two decimals: 12.5, 100, 0.12, -0.
std::string fmt(double value);
// Appends fmt(value) to out without a temporary string.
void appendFmt(std::string& out, double value);
// The low 16 bits as four uppercase hexadecimal digits.
std::string hex4(std::uint32_t value);
void appendHex4(std::string& out, std::uint32_t value);
// Characters as UTF-16BE hex digits, a surrogate pair for those beyond the
// basic plane; values that are not characters become U+FFFD. ToUnicode maps
// and text strings both use it.
void appendUtf16Hex(std::string& out, const std::u32string& chars);

}  // namespace velku
