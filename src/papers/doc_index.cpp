// indexDocument: cache, then reading, then the cache again.
#include "papers/doc_index.h"

#include "files/crc32.h"
#include "zip/zip.h"

namespace velku {

namespace {

// Reasons that say something about the machine at the time rather than
// the document: not kept, so the next open tries again.
bool worthKeeping(const std::string& reason) {
  return reason != "took too long" && reason != "no process to read it in" && reason != "stopped";
}

}  // namespace

SearchDoc indexDocument(const std::string& name, const SharedBytes& bytes, const TextCache* cache,
                        const ExtractLimits& limits) {
  std::string err;
  if (!bytes.fetch(err)) return makeSearchDoc(name, {}, textNote(name, "cannot be fetched"));
  const std::string_view view = bytes.view();
  if (docKind(name, view) == DocKind::None) return makeSearchDoc(name, {}, "");
  const std::uint32_t crc = crc32(view.data(), view.size());
  DocText text;
  std::string reason;
  if (cache && cache->load(crc, view.size(), text, reason))
    return makeSearchDoc(name, std::move(text), reason.empty() ? "" : textNote(name, reason));
  const bool ok = extractTextBounded(name, view, text, reason, limits);
  if (ok) reason.clear();
  if (cache && (ok || worthKeeping(reason))) (void)cache->store(crc, view.size(), text, reason, err);
  return makeSearchDoc(name, std::move(text), ok ? "" : textNote(name, reason));
}

}  // namespace velku
