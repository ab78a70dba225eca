// A reference list becomes a tree: a root named after the file, one node
// per entry, and the papers the entries name embedded on their nodes.
//
//   [files]   finding a named file, the 64 MB rule, the one whole-file reader
//   [nodes]   an entry's node, the layout
//   [import]  importBibtex
#include <glib.h>
#include <sys/stat.h>

#include <cctype>
#include <string>

#include "files/file.h"
#include "map/layout.h"
#include "papers/bib.h"

namespace velku {

namespace {

// [files] --------------------------------------------------------------------

bool isWindowsPath(const std::string& p) {
  const bool drive = p.size() >= 3 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':' &&
                     (p[2] == '\\' || p[2] == '/');
  return drive || p.starts_with("\\\\");
}

std::string lastPart(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

// Where a named file is: absolute as written, else beside the .bib file.
// Folders written with "\" are tried with "/" too, and a path that has lost
// its leading "/" (Mendeley writes home/... for /home/...) is tried with it.
std::string locate(std::string path, const std::string& folder) {
  if (path.starts_with("file://")) path.erase(0, 7);
  std::string slashed = path;
  for (char& c : slashed)
    if (c == '\\') c = '/';
  const std::string candidates[] = {path, slashed};
  for (const std::string& p : candidates) {
    const std::string full = p.starts_with("/") ? p : folder + "/" + p;
    if (exists(full)) return full;
  }
  if (!slashed.starts_with("/") && exists("/" + slashed)) return "/" + slashed;
  return slashed.starts_with("/") ? slashed : folder + "/" + slashed;
}

// Reads the file the entry names; false with the reason when it cannot be
// embedded. Only regular files are read, after their size is known, so a
// name such as /dev/zero can neither hang the import nor fill the memory.
bool readPaper(const std::string& written, const std::string& folder, std::string& bytes, std::string& why) {
  if (folder.empty()) return why = "not looked for", false;
  if (isWindowsPath(written)) return why = "a Windows path", false;
  const std::string path = locate(written, folder);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return why = "no such file", false;
  if (S_ISDIR(st.st_mode)) return why = "a folder", false;
  if (!S_ISREG(st.st_mode)) return why = "not a regular file", false;
  if (std::uint64_t(st.st_size) > kMaxBibFile) return why = "over 64 MB", false;
  std::string err;
  if (!readWholeFile(path, bytes, err)) return why = "cannot read it", false;
  if (bytes.size() > kMaxBibFile) return bytes.clear(), why = "over 64 MB", false;
  return true;
}

// [nodes] --------------------------------------------------------------------

void addLine(std::string& body, const std::string& line) {
  if (line.empty()) return;
  if (!body.empty()) body += '\n';
  body += line;
}

NodeId addEntry(Map& map, NodeId root, const BibEntry& e, const std::string& folder, BibImport& result) {
  const NodeId id = map.add(0, 0, e.title.empty() ? e.key : e.title, defaults::kNodeWidth);
  map.edges.push_back(Edge{root, id, "", true, false});  // a new node: no link to look for first
  std::string body;
  addLine(body, e.authors);
  addLine(body, e.year);
  addLine(body, e.venue);
  for (const std::string& written : e.files) {
    std::string bytes, why;
    if (readPaper(written, folder, bytes, why)) {
      (void)map.attach(id, lastPart(written), std::move(bytes));
      ++result.attached;
    } else {
      addLine(body, "not attached: " + written + ": " + why);
      ++result.notAttached;
    }
  }
  addLine(body, e.key);
  Node& n = *map.find(id);
  n.body = std::move(body);
  n.link = e.link;
  n.h = estimateHeight(n);
  return id;
}

std::string folderOf(const std::string& path) {
  const std::size_t cut = path.rfind('/');
  if (cut == std::string::npos) return ".";
  return cut == 0 ? "/" : path.substr(0, cut);
}

// Old .bib files are often in Latin-1 or Windows-1252 rather than UTF-8.
std::string asUtf8(std::string_view text) {
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return std::string(text);
  gsize written = 0;
  gchar* converted = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8", "WINDOWS-1252", nullptr,
                               &written, nullptr);
  if (!converted) converted = g_convert(text.data(), static_cast<gssize>(text.size()), "UTF-8", "ISO-8859-1",
                                        nullptr, &written, nullptr);
  if (!converted) return std::string(text);
  std::string out(converted, written);
  g_free(converted);
  return out;
}

}  // namespace

void addBibEntries(Map& map, const std::string& rootTitle, const BibList& list, const std::string& folder,
                   BibImport& result) {
  const NodeId root = map.add(0, 0, rootTitle, defaults::kNodeWidth);
  map.find(root)->h = estimateHeight(*map.find(root));
  for (const BibEntry& e : list.entries) addEntry(map, root, e, folder, result);
  result.entries += list.entries.size();
  result.warnings.insert(result.warnings.end(), list.warnings.begin(), list.warnings.end());
  tidy(map, root, defaults::kTidyGapX, defaults::kTidyGapY);
  map.spreadRoots(kRootGap);
  map.dirty = true;
}

// [import] -------------------------------------------------------------------

bool importBibtex(Map& map, const std::string& bibPath, const std::string& rootTitle, std::string_view text,
                  BibImport& result, std::string& err) {
  BibList list;
  std::string why;
  if (!parseBibtexBounded(asUtf8(text), list, why)) {
    err = "cannot read " + lastPart(bibPath) + ": " + why;
    return false;
  }
  if (list.entries.empty()) {
    err = "no BibTeX entries in " + lastPart(bibPath);
    if (!list.warnings.empty()) err += " (" + list.warnings.front() + ")";
    return false;
  }
  addBibEntries(map, rootTitle, list, folderOf(bibPath), result);
  return true;
}

}  // namespace velku
