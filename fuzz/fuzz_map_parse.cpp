// Map text from anywhere: parsing must never crash, and whatever parses
// must write out and read back to the same text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "map/map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  velku::Map m;
  std::string err;
  if (!m.parse(text, err)) {
    if (err.empty()) std::abort();
    return 0;
  }
  std::string once = m.serialize();
  velku::Map again;
  if (!again.parse(once, err)) std::abort();
  if (again.serialize() != once) {
    std::fprintf(stderr, "round trip differs:\n%s\n---\n%s\n", once.c_str(), again.serialize().c_str());
    std::abort();
  }
  return 0;
}
