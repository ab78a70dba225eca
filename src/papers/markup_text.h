// Text out of text files: the encoding, Markdown's marks and HTML's tags.
#pragma once

#include <string>
#include <string_view>

namespace velku {

// UTF-8 as it is when valid, else each byte read as Latin-1.
std::string utf8OrLatin1(std::string_view bytes);
// Markdown's marks dropped: heading and quote marks, emphasis and code
// marks, and link targets ("[words](target)" keeps the words).
std::string markdownText(std::string_view utf8);
// HTML's text: tags, comments, scripts and styles dropped, block tags as
// line breaks, character references decoded.
std::string htmlText(std::string_view utf8);
// Appends the code point as UTF-8; surrogates, 0 and values past U+10FFFF
// become U+FFFD.
void appendUtf8(std::string& out, std::uint32_t cp);

}  // namespace velku
