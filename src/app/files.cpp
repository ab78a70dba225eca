#include "app/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "app/report.h"
#include "files/file.h"
#include "map/map.h"

namespace velku {

bool slurpFile(const std::string& path, std::string& bytes) {
  std::string err;
  return readWholeFile(path, bytes, err);
}

std::string baseName(const std::string& path) {
  std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string stem(const std::string& path) {
  std::string base = baseName(path);
  std::size_t dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

std::string fileNameOf(const std::string& docName) { return safeName(baseName(docName)); }

std::string privateTempFolder() {
  static const std::string folder = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velku-mapper-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
  }();
  return folder;
}

int extractDocuments(const Map& map, const std::string& folder, const std::string& mapPath,
                     const std::function<void(const std::string&)>& failed) {
  int written = 0;
  std::string err;
  for (const Doc& d : map.docs) {
    const std::string target = folder + "/" + fileNameOf(d.name);
    if (!mapPath.empty() && sameFile(target, mapPath)) failed(mapRefusal(mapPath));
    else if (d.bytes.fetch(err) && writeFileSafely(target, d.bytes, err)) ++written;
    else failed(err);
  }
  return written;
}

}  // namespace velku

namespace velku {
namespace {

// [opener] the question before opening what may run a program -------------

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool control(unsigned char c) { return c < 32 || c == 127; }

std::string lowerExtension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool at(std::string_view bytes, std::size_t offset, std::string_view magic) {
  return bytes.size() >= offset + magic.size() && bytes.substr(offset, magic.size()) == magic;
}

// Text as a viewer shows it: valid UTF-8 without control characters other
// than tab, line and page breaks, and not a script ("#!").
bool isText(std::string_view bytes) {
  if (bytes.starts_with("#!")) return false;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0) return false;
    if (length == 1 && control(c) && c != '\t' && c != '\n' && c != '\r' && c != '\f') return false;
    // A sequence cut by the end of what was read still counts as text.
    for (std::size_t k = 1; k < length && i + k < bytes.size(); ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

bool isSvg(std::string_view bytes) {
  if (!isText(bytes)) return false;
  const std::size_t start = bytes.find('<');
  return start != std::string_view::npos && bytes.find("<svg", start) != std::string_view::npos;
}

// ZIP-based documents name their type in a first stored member "mimetype"
// (OpenDocument, EPUB) or carry "[Content_Types].xml" (Office).
bool zipMimetype(std::string_view bytes, std::string_view prefix) {
  return at(bytes, 0, "PK\x03\x04") && at(bytes, 30, "mimetype") && at(bytes, 38, prefix);
}

bool isOfficeOpenXml(std::string_view bytes) {
  return at(bytes, 0, "PK\x03\x04") && bytes.find("[Content_Types].xml") != std::string_view::npos;
}

struct DocumentType {
  std::string_view extensions;  // each followed by a blank
  bool (*matches)(std::string_view bytes);
};

const DocumentType kDocuments[] = {
    {"pdf ", [](std::string_view b) { return b.substr(0, 1024).find("%PDF-") != std::string_view::npos; }},
    {"png ", [](std::string_view b) { return at(b, 0, "\x89PNG\r\n\x1a\n"); }},
    {"jpg jpeg jpe ", [](std::string_view b) { return at(b, 0, "\xFF\xD8\xFF"); }},
    {"gif ", [](std::string_view b) { return at(b, 0, "GIF87a") || at(b, 0, "GIF89a"); }},
    {"webp ", [](std::string_view b) { return at(b, 0, "RIFF") && at(b, 8, "WEBP"); }},
    {"svg ", isSvg},
    {"txt text md markdown html htm ", isText},
    {"odt ods odp odg odf ",
     [](std::string_view b) { return zipMimetype(b, "application/vnd.oasis.opendocument."); }},
    {"epub ", [](std::string_view b) { return zipMimetype(b, "application/epub+zip"); }},
    {"docx xlsx pptx ", isOfficeOpenXml},
    {"doc xls ppt ", [](std::string_view b) { return at(b, 0, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"); }},
};

const DocumentType* typeNamed(std::string_view name) {
  const std::string ext = lowerExtension(name);
  if (ext.empty() || ext.find(' ') != std::string::npos) return nullptr;
  for (const DocumentType& t : kDocuments)
    if ((" " + std::string(t.extensions)).find(" " + ext + " ") != std::string::npos) return &t;
  return nullptr;
}

}  // namespace

bool hasControlCharacter(std::string_view link) {
  return std::any_of(link.begin(), link.end(), [](char c) { return control(static_cast<unsigned char>(c)); });
}

bool openerPath(const std::string& link, std::string& path) {
  if (hasControlCharacter(link)) return false;
  std::string_view rest = link;
  rest.remove_prefix(std::min<std::size_t>(rest.size(), 7));  // "file://"
  rest = rest.substr(0, rest.find('#'));
  rest = rest.substr(0, rest.find('?'));
  path.clear();
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const int hi = i + 2 < rest.size() ? hexDigit(rest[i + 1]) : -1;
    const int lo = hi >= 0 ? hexDigit(rest[i + 2]) : -1;
    if (rest[i] != '%' || lo < 0) {
      path.push_back(rest[i]);
      continue;
    }
    const auto c = static_cast<unsigned char>(hi * 16 + lo);
    if (control(c)) return false;
    path.push_back(char(c));
    i += 2;
  }
  return true;
}

bool knownDocument(std::string_view name, std::string_view bytes) {
  const DocumentType* type = typeNamed(name);
  return type && type->matches(bytes);
}

bool documentName(std::string_view name) { return typeNamed(name) != nullptr; }

bool opensWithoutAsking(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return errno == ENOENT && documentName(baseName(file));
  if (S_ISDIR(st.st_mode)) return true;
  if (!S_ISREG(st.st_mode) || (st.st_mode & 0111) != 0) return false;
  std::string head(std::size_t(64) << 10, '\0');
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  const ssize_t n = fd >= 0 ? ::read(fd, head.data(), head.size()) : -1;
  if (fd >= 0) ::close(fd);
  if (n < 0) return false;
  head.resize(std::size_t(n));
  return knownDocument(baseName(file), head);
}

}  // namespace velku
