// The window modes. Until the window exists, they say so and fail.
#include <cstdio>

#include "app/modes.h"

namespace velku {

int windowMode(const WindowOptions&) {
  std::fprintf(stderr, "the editor window is not built yet; see --help for the batch modes\n");
  return 1;
}

}  // namespace velku
