// BibTeX from anywhere: our own readers of TeX and file fields in this
// process, where the fuzzer sees their paths; the whole file through the
// bounded reader the import uses (btparse in a child process, whose crashes
// must come back as a refusal); every skipped entry must say which line,
// and the nodes made from what was read must write out and read back. No
// file is looked for.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "map/map.h"
#include "papers/bib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  (void)velku::looksLikeBibtex("refs", text);
  (void)velku::latexToText(text);
  (void)velku::filePaths(text);
  velku::BibList list;
  std::string why;
  if (!velku::parseBibtexBounded(text, list, why)) {
    if (why.empty()) std::abort();
    return 0;
  }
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
