// BibTeX from anywhere: btparse behind its wrapper must neither crash nor
// exit, every skipped entry must say which line, and the nodes made from
// what was read must write out and read back. No file is looked for.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "map/map.h"
#include "papers/bib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)velku::looksLikeBibtex("refs", text);
  const velku::BibList list = velku::parseBibtex(text);
  for (const std::string& w : list.warnings)
    if (!w.starts_with("line ")) std::abort();
  velku::Map m;
  velku::BibImport result;
  velku::addBibEntries(m, "refs", list, "", result);
  if (m.nodes.size() != list.entries.size() + 1 || result.attached != 0) std::abort();
  velku::Map back;
  std::string err;
  if (!back.parse(m.serialize(), err) || back.nodes.size() != m.nodes.size()) std::abort();
  return 0;
}
