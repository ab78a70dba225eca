// The batch modes: a map file in, one result line out, an exit status.
//
//   outlineMode, checkMode, extractMode, importMode, attachMode
#include <cstdio>
#include <filesystem>

#include "app/files.h"
#include "app/modes.h"
#include "app/report.h"
#include "files/file.h"
#include "map/lines.h"
#include "map/map.h"
#include "papers/bib.h"

namespace velku {

namespace {

// A node id as plain decimal digits up to 4294967295 and nothing else;
// anything else names no node (0).
NodeId parseNodeId(const std::string& text) {
  if (text.empty() || isSpace(text[0])) return 0;
  std::size_t pos = 0;
  const NodeId id = readId(text, pos);
  return pos == text.size() ? id : 0;
}

// A warning on standard error after what standard output already holds,
// in that order also when both go to one pipe.
void warn(const std::string& line) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", line.c_str());
}

bool makeFolder(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return std::filesystem::is_directory(dir, ec);
}

}  // namespace

int outlineMode(const std::string& mapPath) {
  Map map;
  std::string err;
  // The outline needs the text and no document: none is read.
  if (!map.load(mapPath, err, nullptr, LoadOptions{.checkDocs = false, .keepDocsInFile = true}))
    return failWith(err);
  std::string outline = map.exportOutline();
  std::fwrite(outline.data(), 1, outline.size(), stdout);
  return 0;
}

int checkMode(const std::string& mapPath) {
  Map map;
  std::string err;
  LoadReport report;
  // Every document stays in the file and is read once, in pieces, for its
  // CRC: memory holds the map's text, whatever the documents' size.
  if (!map.load(mapPath, err, &report, LoadOptions{.checkDocs = true, .keepDocsInFile = true}))
    return failWith(err);
  std::printf("ok  %zu nodes, %zu links, %zu docs, %llu bytes of them\n", map.nodes.size(), map.edges.size(),
              map.docs.size(), static_cast<unsigned long long>(map.docBytes()));
  for (const std::string& member : report.badCrc) warn("warning: " + member + " does not match its CRC");
  if (report.namedDocs != map.docs.size())
    warn("warning: " + std::to_string(map.docs.size()) + " documents in the archive, " +
         std::to_string(report.namedDocs) + " named by nodes");
  return 0;
}

int extractMode(const std::string& mapPath, const std::optional<std::string>& dir) {
  Map map;
  std::string err;
  if (!map.load(mapPath, err)) return failWith(err);
  if (!dir) return missingOperand("a directory");
  if (!makeFolder(*dir)) {
    std::fprintf(stderr, "cannot write %s\n", dir->c_str());
    std::printf("0 documents written to %s\n", dir->c_str());
    return 1;
  }
  bool failed = false;
  const int written = extractDocuments(map, *dir, mapPath, [&](const std::string& message) {
    failed = true;
    failWith(message);
  });
  std::printf("%d documents written to %s\n", written, dir->c_str());
  // Damaged documents are written as they are, and named, so that nobody
  // takes them for good copies.
  for (const Doc& d : map.docs)
    if (d.damagedCrc) {
      warn("docs/" + d.name + " does not match its CRC");
      failed = true;
    }
  return failed ? 1 : 0;
}

namespace {

// A reference list: one node per entry under a root named after the file,
// with the papers its entries name; then one line for the attached files.
int importBibtexMode(const std::string& bibPath, const std::string& text, const std::string& outPath) {
  Map map;
  BibImport result;
  std::string err;
  if (!importBibtex(map, bibPath, stem(bibPath), text, result, err)) return failWith(err);
  map.title = stem(bibPath);
  FileLock lock;
  if (!lock.lock(outPath, err) || !map.save(outPath, err)) return failWith(err);
  std::printf("%zu nodes, %zu links, %zu files attached, %zu not -> %s\n", map.nodes.size(), map.edges.size(),
              result.attached, result.notAttached, outPath.c_str());
  for (const std::string& w : result.warnings) warn("warning: " + w);
  return 0;
}

}  // namespace

int importMode(const std::string& outlinePath, const std::optional<std::string>& outPath) {
  if (!outPath) return missingOperand("an output .vkmap");
  if (sameFile(outlinePath, *outPath)) return failWith("refusing to overwrite the outline " + outlinePath);
  std::string text, err;
  if (!readWholeFile(outlinePath, text, err)) return failWith(err);
  if (looksLikeBibtex(outlinePath, text)) return importBibtexMode(outlinePath, text, *outPath);
  Map map;
  if (!map.importOutline(text, err)) return failWith(err);
  map.title = stem(outlinePath);
  FileLock lock;
  if (!lock.lock(*outPath, err) || !map.save(*outPath, err)) return failWith(err);
  std::printf("%zu nodes, %zu links -> %s\n", map.nodes.size(), map.edges.size(), outPath->c_str());
  return 0;
}

int attachMode(const std::string& mapPath, const std::string& id, const std::string& docPath) {
  Map map;
  std::string err;
  // Held from the load to the save, so another run that changes the same
  // map meanwhile neither mixes its write with ours nor loses its change.
  FileLock lock;
  if (!lock.lock(mapPath, err) || !map.load(mapPath, err)) return failWith(err);
  NodeId node = parseNodeId(id);
  if (!map.find(node)) return failWith("no node " + id + " in " + mapPath);
  std::string bytes;
  if (!readWholeFile(docPath, bytes, err)) return failWith(err);
  std::size_t size = bytes.size();
  std::string name = map.attach(node, baseName(docPath), std::move(bytes));
  Node& n = *map.find(node);
  n.h = estimateHeight(n);
  if (!map.save(mapPath, err)) return failWith(err);
  std::printf("embedded %s (%zu bytes) on node %u\n", name.c_str(), size, node);
  return 0;
}

}  // namespace velku
