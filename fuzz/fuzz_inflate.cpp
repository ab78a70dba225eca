// Decodes arbitrary bytes as raw deflate data. The first two bytes choose
// the size hint. The decoded bytes must not depend on the hint or on what
// the output string held before, and a failure must say why.
#include <cstdlib>
#include <string>

#include "zip/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  using velku::zip::inflate;
  if (size < 2) return 0;
  const std::size_t hint = std::size_t(data[0]) << 8 | data[1];
  data += 2;
  size -= 2;
  std::string plain, err;
  const bool ok = inflate(data, size, 0, plain, err);
  if (!ok && err.empty()) std::abort();
  std::string prefixed = "prefix", err2;
  if (inflate(data, size, hint, prefixed, err2) != ok || err2 != err) std::abort();
  if (prefixed.compare(0, 6, "prefix") != 0 || prefixed.substr(6) != plain) std::abort();
  // A limit just under the full output must stop the decoder.
  if (ok && !plain.empty()) {
    std::string cut, err3;
    if (inflate(data, size, 0, cut, err3, plain.size() - 1) || cut.size() >= plain.size()) std::abort();
  }
  return 0;
}
