#include "text/font_file.h"

#include FT_TRUETYPE_TABLES_H

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>


namespace velku {

struct FontSource {
  ~FontSource() {
    for (auto& [tag, blob] : tables) hb_blob_destroy(blob);
  }
  int fd = -1;
  std::string path;
  struct stat st {};
  FT_StreamRec stream{};
  FT_Face ft = nullptr;
  // Each table HarfBuzz asked for, read once and kept while the face is
  // open: the subsetter keeps pointers into tables it asked for earlier.
  std::map<hb_tag_t, hb_blob_t*> tables;
};

namespace {

// FreeType's read: count bytes at offset into buffer, the number read; a
// count of 0 asks only whether offset can be reached (0 for yes).
unsigned long readAt(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  const int fd = static_cast<int>(stream->descriptor.value);
  if (count == 0) return offset <= stream->size ? 0 : 1;
  unsigned long done = 0;
  while (done < count) {
    const ssize_t n = ::pread(fd, buffer + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<unsigned long>(n);
  }
  return done;
}

// HarfBuzz's way to a table of the face: read through FreeType once.
hb_blob_t* referenceTable(hb_face_t*, hb_tag_t tag, void* user) {
  auto* source = static_cast<FontSource*>(user);
  auto [it, fresh] = source->tables.try_emplace(tag, nullptr);
  if (fresh) {
    FT_ULong length = 0;
    std::string bytes;
    if (FT_Load_Sfnt_Table(source->ft, tag, 0, nullptr, &length) == 0 && length > 0) {
      bytes.resize(length);
      if (FT_Load_Sfnt_Table(source->ft, tag, 0, reinterpret_cast<FT_Byte*>(bytes.data()), &length) != 0)
        bytes.clear();
    }
    auto* kept = new std::string(std::move(bytes));
    it->second = hb_blob_create(kept->data(), static_cast<unsigned>(kept->size()), HB_MEMORY_MODE_READONLY, kept,
                                [](void* p) { delete static_cast<std::string*>(p); });
  }
  return hb_blob_reference(it->second);
}

// What a font file held when it was read whole, and the bytes while a face
// holds them. A file rewritten since (another size or time) is read again.
struct ReadFont {
  off_t size = 0;
  timespec written{};
  std::weak_ptr<const FontBytes> bytes;
};

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The whole file the face is open on, read through its own descriptor: the
// same file its glyphs came from, even if another has taken its path since.
std::shared_ptr<const FontBytes> sharedBytes(FontSource& source) {
  static std::map<std::pair<dev_t, ino_t>, ReadFont> read;
  struct stat now {};
  if (::fstat(source.fd, &now) != 0 || now.st_size <= 0) return nullptr;
  ReadFont& known = read[{now.st_dev, now.st_ino}];
  if (known.size == now.st_size && sameTime(known.written, now.st_mtim))
    if (auto held = known.bytes.lock()) return held;
  auto bytes = std::make_shared<FontBytes>();
  bytes->read.resize(static_cast<std::size_t>(now.st_size));
  if (readAt(&source.stream, 0, reinterpret_cast<unsigned char*>(bytes->read.data()), bytes->read.size()) !=
      bytes->read.size())
    return nullptr;
  known = ReadFont{now.st_size, now.st_mtim, bytes};
  return bytes;
}

// The tags a TrueType or OpenType font or collection starts with.
bool sfntTag(std::string_view tag) {
  return tag == std::string_view("\0\1\0\0", 4) || tag == "OTTO" || tag == "true" || tag == "ttcf";
}

}  // namespace

FontFile::FontFile() = default;
FontFile::~FontFile() { close(); }

bool FontFile::open(FT_Library library, const std::string& path, std::string& err, unsigned at) {
  close();
  auto source = std::make_unique<FontSource>();
  source->path = path;
  // Not blocking: a pipe or a device at the path is refused, not waited on.
  source->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (source->fd < 0 || ::fstat(source->fd, &source->st) != 0 || !S_ISREG(source->st.st_mode) ||
      source->st.st_size <= 0) {
    if (source->fd >= 0) ::close(source->fd);
    err = "cannot read font: " + path;
    return false;
  }
  source_ = std::move(source);
  FT_StreamRec& stream = source_->stream;
  stream.size = static_cast<unsigned long>(source_->st.st_size);
  stream.descriptor.value = source_->fd;
  stream.read = readAt;
  char tag[4] = {};
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &stream;
  if (readAt(&stream, 0, reinterpret_cast<unsigned char*>(tag), 4) != 4 || !sfntTag({tag, 4}) ||
      FT_Open_Face(library, &args, static_cast<FT_Long>(at), &ft) != 0) {
    ft = nullptr;
    close();
    err = "not a usable font: " + path;
    return false;
  }
  index = at;
  // HarfBuzz reads the tables it needs through FreeType, each once.
  source_->ft = ft;
  face = hb_face_create_for_tables(referenceTable, source_.get(), nullptr);
  hb_face_set_index(face, at);
  hb_face_set_upem(face, ft->units_per_EM);
  if (hb_face_get_glyph_count(face) == 0) {
    close();
    err = "not a usable font: " + path;
    return false;
  }
  font = hb_font_create(face);
  return true;
}

void FontFile::close() {
  if (font) hb_font_destroy(font);
  if (face) hb_face_destroy(face);
  if (ft) FT_Done_Face(ft);
  font = nullptr;
  face = nullptr;
  ft = nullptr;
  data.reset();
  if (source_ && source_->fd >= 0) ::close(source_->fd);
  source_.reset();
}

std::string_view FontFile::bytes() const {
  if (!source_) return {};
  if (!data) data = sharedBytes(*source_);
  return data ? data->view() : std::string_view();
}

bool FontFile::sameFileAs(const FontFile& other) const {
  if (!source_ || !other.source_) return false;
  const struct stat &a = source_->st, &b = other.source_->st;
  if (a.st_dev == b.st_dev && a.st_ino == b.st_ino) return true;
  return a.st_size == b.st_size && bytes() == other.bytes();
}

bool FontFile::openOn(const std::string& path, unsigned at) const {
  if (!source_ || source_->path != path || index != at) return false;
  struct stat now {};
  const struct stat& then = source_->st;
  return ::stat(path.c_str(), &now) == 0 && now.st_dev == then.st_dev && now.st_ino == then.st_ino &&
         now.st_size == then.st_size && sameTime(now.st_mtim, then.st_mtim);
}

}  // namespace velku
