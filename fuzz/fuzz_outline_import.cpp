// Outline text from anywhere: importing must never crash, must not fail
// with an empty message, and what it builds must write out and read back.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "map/map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  velku::Map m;
  std::string err;
  if (!m.importOutline(text, err)) {
    if (err.empty() || !m.nodes.empty()) std::abort();
    return 0;
  }
  (void)m.exportOutline();
  velku::Map back;
  if (!back.parse(m.serialize(), err) || back.nodes.size() != m.nodes.size()) std::abort();
  return 0;
}
