#include "text/break_iterator.h"

#include <unicode/utext.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace velku {

namespace {

// The iterators of one thread not lent out, by kind; closed with the thread.
struct Idle {
  std::array<UBreakIterator*, UBRK_SENTENCE + 1> kinds{};
  ~Idle() {
    for (UBreakIterator* it : kinds)
      if (it) ubrk_close(it);
  }
};

thread_local Idle idle;

}  // namespace

BreakIterator::BreakIterator(UBreakIteratorType type, std::string_view text) : type_(type) {
  if (text.size() > INT32_MAX) return;
  UErrorCode err = U_ZERO_ERROR;
  const auto kind = static_cast<std::size_t>(type);
  if (kind < idle.kinds.size()) it_ = std::exchange(idle.kinds[kind], nullptr);
  if (!it_) it_ = ubrk_open(type, "", nullptr, 0, &err);
  // The iterator keeps its own shallow copy of the UText, so this one,
  // on the stack, may go at once.
  UText ut = UTEXT_INITIALIZER;
  utext_openUTF8(&ut, text.data(), static_cast<std::int64_t>(text.size()), &err);
  if (U_SUCCESS(err)) ubrk_setUText(it_, &ut, &err);
  utext_close(&ut);
  if (U_FAILURE(err) && it_) {
    ubrk_close(it_);
    it_ = nullptr;
  }
}

BreakIterator::~BreakIterator() {
  if (!it_) return;
  const auto kind = static_cast<std::size_t>(type_);
  if (kind >= idle.kinds.size() || idle.kinds[kind]) {
    ubrk_close(it_);
    return;
  }
  // Lent again later to other text: it must not keep pointing at this one.
  static const UChar none[1] = {0};
  UErrorCode err = U_ZERO_ERROR;
  ubrk_setText(it_, none, 0, &err);
  idle.kinds[kind] = it_;
}

}  // namespace velku
