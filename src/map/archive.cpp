// The map file: a ZIP archive with the map's text form in the member "map"
// and every embedded document stored as a member under "docs/".
#include <unordered_map>
#include <unordered_set>

#include "files/crc32.h"
#include "files/file.h"
#include "files/journal.h"
#include "map/map.h"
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

// What the CRC check of one member found.
struct MemberCheck {
  std::size_t entry = 0;
  bool damaged = false;
};

// The CRC of every member against the one the archive records. Documents
// still in the file are read once for it, in pieces, and from then on must
// read back with the CRC found here: a document that changes later is
// refused, whatever the file's time stamps say.
bool checkMembers(const std::vector<zip::Entry>& entries, const zip::Entry* text, std::uint32_t textCrc,
                  std::vector<MemberCheck>& checks, std::string& err) {
  checks.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const zip::Entry& e = entries[i];
    std::uint32_t actual = 0;
    if (&e == text)
      actual = textCrc;
    else if (!e.deferred)
      actual = crc32(e.data.data(), e.data.size());
    else if (!e.deferred->checkCrc(actual, err))
      return false;
    checks.push_back(MemberCheck{i, actual != e.crc});
  }
  return true;
}

// The store's names for the documents, in member order: each member's
// safe name, numbered as attach numbers them where two members clean to
// one name, so no document hides another. byMember maps each member's
// name as nodes list it to the first document of that name.
struct DocNames {
  std::vector<std::string> unique;
  std::unordered_map<std::string, std::string> byMember;
};

DocNames docNames(const std::vector<zip::Entry>& entries) {
  DocNames out;
  std::unordered_set<std::string> taken;
  for (const zip::Entry& e : entries) {
    if (!e.name.starts_with(kDocsFolder)) continue;
    const std::string listed = e.name.substr(kDocsFolder.size());
    std::string name = uniqueDocName(safeName(listed), [&](const std::string& s) { return taken.count(s) > 0; });
    taken.insert(name);
    out.byMember.emplace(listed, name);
    out.unique.push_back(std::move(name));
  }
  return out;
}

}  // namespace

bool Map::load(const std::string& path, std::string& err, LoadReport* report, const LoadOptions& options) {
  bool restored = false;  // a save in place cut off before it ended is undone first
  if (!recoverInterruptedWrite(path, restored, err)) return false;
  std::vector<zip::Entry> entries;
  if (!zip::read(path, entries, err, options.keepDocsInFile ? 0 : kDeferFrom)) return false;
  const zip::Entry* text = nullptr;
  for (const zip::Entry& e : entries)
    if (e.name == "map") text = &e;  // the last one counts
  if (!text) {
    err = "no map inside " + path;
    return false;
  }
  std::string_view form = text->data;
  std::uint32_t textCrc = text->deferred ? 0 : crc32(form.data(), form.size());
  if (text->deferred && !text->deferred->take(form, textCrc, err)) return false;
  std::vector<MemberCheck> checks;
  if (options.checkDocs && !checkMembers(entries, text, textCrc, checks, err)) return false;
  const DocNames names = docNames(entries);
  clear();
  if (!parse(form, err, &names.byMember)) return false;
  if (report) {
    report->namedDocs = 0;
    for (const Node& n : nodes) report->namedDocs += n.docs.size();
    report->badCrc.clear();
    for (const MemberCheck& c : checks)
      if (c.damaged) report->badCrc.push_back(entries[c.entry].name);
  }
  std::vector<bool> damaged(entries.size(), false);
  for (const MemberCheck& c : checks) damaged[c.entry] = c.damaged;
  docs.reserve(names.unique.size());
  for (std::size_t i = 0, k = 0; i < entries.size(); ++i) {
    zip::Entry& e = entries[i];
    if (!e.name.starts_with(kDocsFolder)) continue;
    const auto recorded = damaged[i] ? std::optional<std::uint32_t>(e.crc) : std::nullopt;
    SharedBytes bytes = e.deferred ? SharedBytes(std::move(e.deferred)) : SharedBytes(std::move(e.data));
    docs.push_back(Doc{names.unique[k++], std::move(bytes), recorded});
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
  for (std::size_t i = 0; i < docs.size(); ++i)
    members.push_back(zip::MemberRef{names[i], docs[i].bytes, docs[i].damagedCrc});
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
