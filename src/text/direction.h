// The direction a line's paragraph is written in, which orders the line's
// runs: taken from the line's own first strong character, or given by the
// paragraph the line was wrapped from.
#pragma once

#include <cstdint>

namespace velku {

enum class BaseDirection : std::uint8_t { Auto, LeftToRight, RightToLeft };

}  // namespace velku
