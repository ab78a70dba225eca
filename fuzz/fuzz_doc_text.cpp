// A document's text from any bytes, in this process so that the fuzzer
// sees what poppler and our text readers do: the first byte chooses the
// name (and so the kind a text file is read as), the rest is the document.
// Reading must never crash; a failure must say why; what is read must
// survive the cache's bytes and fold for search. Seeds: the PDFs the tests
// make (enscript and ps2pdf, qpdf --encrypt, cut in half) and a Debian
// manual's first pages.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "papers/doc_text.h"
#include "papers/text_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"paper.pdf", "page.html", "notes.md", "notes.txt"};
  const char* name = kNames[data[0] % 4];
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  velku::DocText text;
  std::string err;
  if (!velku::extractText(name, bytes, text, err, velku::monotonicMs() + 5000)) {
    if (err.empty()) std::abort();
    return 0;
  }
  velku::DocText back;
  if (!velku::decodeDocText(velku::encodeDocText(text), back) || !(back == text)) std::abort();
  const velku::SearchDoc doc = velku::makeSearchDoc(name, text, "");
  (void)velku::searchDocs({doc}, "the", 8);
  return 0;
}
