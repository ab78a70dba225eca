// Writer: objects, streams, cross-reference table; fmt and hex4.
#include "export/pdf_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include <zlib.h>

namespace velku {

// Object numbers start at 1: the first call pushes a 0 placeholder and returns 1, so the offset of
// object n always sits at index n - 1.
int Writer::reserve() {
  offsets.push_back(0);
  return static_cast<int>(offsets.size());
}

// at() throws std::out_of_range for a number that reserve never handed out, 0 included; the offset
// recorded is the byte where "n 0 obj" begins.
void Writer::markOffset(int index) {
  offsets.at(static_cast<std::size_t>(index) - 1) = out.size();
}

void Writer::begin(int index, std::string_view body) {
  markOffset(index);
  out += std::to_string(index);
  out += " 0 obj\n";
  out += body;
  out += "\nendobj\n";
}

// /Length counts the data bytes exactly as given; the newline written before endstream is not part
// of it.
void Writer::beginStream(int index, std::string_view dict, std::string_view data) {
  markOffset(index);
  out += std::to_string(index);
  out += " 0 obj\n<< ";
  out += dict;
  out += " /Length ";
  out += std::to_string(data.size());
  out += " >>\nstream\n";
  out += data;
  out += "\nendstream\nendobj\n";
}

// Entry 0 is the head of the free list with generation 65535, so /Size is one more than the
// objects reserved; every entry line is exactly 20 bytes, as the table's fixed layout needs, and
// startxref points at the "xref" keyword.
std::string Writer::finish(int root, int info) {
  const std::uint64_t xref = out.size();
  const std::size_t count = offsets.size() + 1;
  out += "xref\n0 " + std::to_string(count) + "\n";
  out += "0000000000 65535 f \n";
  char line[40];
  for (std::uint64_t offset : offsets) {
    std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(count) + " /Root " + std::to_string(root) +
         " 0 R /Info " + std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) +
         "\n%%EOF\n";
  return out;
}

// compressBound gives the worst-case size; compress2 then lowers size to what it actually wrote,
// and the string is cut to that.
std::string flate(std::string_view data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), level) != Z_OK)
    return "";
  out.resize(size);
  return out;
}

void appendFmt(std::string& out, double value) {
  // to_chars rounds the exact binary value to nearest, like printf's "%.2f",
  // and never looks at the locale.
  if (!std::isfinite(value)) {  // "nan" or "inf" would break the file
    out += '0';
    return;
  }
  char buf[48];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 2);
  if (ec != std::errc{}) {  // beyond 1e45: not a number a page can hold
    out += '0';
    return;
  }
  // Trailing zeros are trimmed only after a decimal point, so 100.00 becomes "100" and 12.50
  // becomes "12.5", while -0.001 rounds to "-0.00" and ends as "-0".
  std::size_t n = static_cast<std::size_t>(end - buf);
  if (std::string_view(buf, n).find('.') != std::string_view::npos) {
    while (n > 0 && buf[n - 1] == '0') --n;
    if (n > 0 && buf[n - 1] == '.') --n;
  }
  if (n == 0) {
    out += '0';
    return;
  }
  out.append(buf, n);
}

std::string fmt(double value) {
  std::string s;
  appendFmt(s, value);
  return s;
}

// Only the low 16 bits are written, highest nibble first: 0x1F600 gives "F600".
void appendHex4(std::string& out, std::uint32_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(value >> shift) & 0xF];
}

void appendUtf16Hex(std::string& out, const std::u32string& chars) {
  for (char32_t cp : chars) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    // For U+1F600: 0x1F600 - 0x10000 = 0xF600, whose top ten bits (0x3D) give D83D and low ten
    // bits (0x200) give DE00.
    if (cp > 0xFFFF) {
      appendHex4(out, 0xD800 + ((cp - 0x10000) >> 10));
      appendHex4(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      appendHex4(out, cp);
    }
  }
}

std::string hex4(std::uint32_t value) {
  std::string s;
  appendHex4(s, value);
  return s;
}

}  // namespace velku
