// The map file: a ZIP archive with the map's text form in the member "map"
// and every embedded document stored as a member under "docs/".
#include <unordered_set>

#include "map/map.h"
#include "zip/file.h"
#include "zip/journal.h"
#include "zip/zip.h"

namespace velku {
namespace {

constexpr std::string_view kDocsFolder = "docs/";
// Stored members this large stay in the file until they are needed; below
// it the read costs less than keeping track of them.
constexpr std::size_t kDeferFrom = std::size_t(64) << 10;

// A node may only list documents the store has; the names of missing ones
// are dropped, the others keep their order.
void dropMissingDocs(Map& map) {
  std::unordered_set<std::string> have;
  for (const Doc& d : map.docs) have.insert(d.name);
  for (Node& n : map.nodes) std::erase_if(n.docs, [&](const std::string& name) { return !have.count(name); });
}

}  // namespace

bool Map::load(const std::string& path, std::string& err, LoadReport* report) {
  bool restored = false;  // a save in place cut off before it ended is undone first
  if (!recoverInterruptedWrite(path, restored, err)) return false;
  std::vector<zip::Entry> entries;
  if (!zip::read(path, entries, err, kDeferFrom)) return false;
  const zip::Entry* text = nullptr;
  for (const zip::Entry& e : entries)
    if (e.name == "map") text = &e;  // the last one counts
  if (!text) {
    err = "no map inside " + path;
    return false;
  }
  std::string_view form = text->data;
  if (text->deferred && !text->deferred->fetch(form, err)) return false;
  clear();
  if (!parse(form, err)) return false;
  if (report) {
    report->namedDocs = 0;
    for (const Node& n : nodes) report->namedDocs += n.docs.size();
    report->badCrc.clear();
    for (const zip::Entry& e : entries)
      if (!zip::crcMatches(e)) report->badCrc.push_back(e.name);
  }
  for (zip::Entry& e : entries)
    if (e.name.starts_with(kDocsFolder)) {
      SharedBytes bytes = e.deferred ? SharedBytes(std::move(e.deferred)) : SharedBytes(std::move(e.data));
      docs.push_back(Doc{safeName(e.name.substr(kDocsFolder.size())), std::move(bytes)});
    }
  dropMissingDocs(*this);
  dirty = false;
  return true;
}

bool Map::save(const std::string& path, std::string& err) {
  // The members refer to the text and the documents where they are: a
  // large store is not copied once more just to be written. Documents still
  // in the old file are read first, so a save never writes a document it
  // could not read.
  for (const Doc& d : docs)
    if (!d.bytes.fetch(err)) return false;
  const std::string text = serialize();
  std::vector<std::string> names;
  names.reserve(docs.size());
  for (const Doc& d : docs) names.push_back(std::string(kDocsFolder) + d.name);
  std::vector<zip::MemberRef> members;
  members.reserve(docs.size() + 1);
  members.push_back(zip::MemberRef{"map", text});
  for (std::size_t i = 0; i < docs.size(); ++i) members.push_back(zip::MemberRef{names[i], docs[i].bytes});
  if (!zip::write(path, members, err)) return false;
  dirty = false;
  return true;
}

std::string readTextFile(const std::string& path, bool& ok) {
  std::string bytes, err;
  ok = readWholeFile(path, bytes, err);
  return bytes;
}

}  // namespace velku
