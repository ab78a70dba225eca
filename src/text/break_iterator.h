// ICU's break iterators over UTF-8 text, through UText so every boundary is
// a byte offset into the text as it is. Opening one reads and builds ICU's
// rule tables (some thousands of times the cost of a boundary), so each
// thread keeps one of each kind and lends it out.
#pragma once

#include <string_view>

#include <unicode/ubrk.h>

namespace velku {

// A break iterator of one kind set to text for as long as this lives; the
// text must outlive it. A second loan of a kind already lent opens its own.
class BreakIterator {
 public:
  BreakIterator(UBreakIteratorType type, std::string_view text);
  ~BreakIterator();
  BreakIterator(const BreakIterator&) = delete;
  BreakIterator& operator=(const BreakIterator&) = delete;

  // Null when ICU could not give one (offsets past 32 bits, no data).
  UBreakIterator* get() const { return it_; }

 private:
  UBreakIteratorType type_;
  UBreakIterator* it_ = nullptr;
};

}  // namespace velku
