// The installed font files that have the characters a configured face lacks,
// found through fontconfig and remembered per character for the life of the
// process, so the canvas and the printer choose the same faces.
#pragma once

#include <string>

namespace velku {

struct FontRef {
  std::string path;
  unsigned index = 0;  // the face within a collection
};

// The number of a fallback font that has cp (see fallbackFont), or -1 when
// no installed font has it or fontconfig cannot start.
int fallbackFor(char32_t cp);
// The file of a number fallbackFor gave.
const FontRef& fallbackFont(int id);

}  // namespace velku
