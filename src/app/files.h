// Small helpers on files and paths shared by the batch modes, the printer
// and the application.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace velku {

struct Map;

// Reads a whole file (anything but a folder, pipes included); false when it
// cannot be read completely. A thin name over readWholeFile (files/file.h),
// the one whole-file reader: readTextFile is another; write no fourth.
[[nodiscard]] bool slurpFile(const std::string& path, std::string& bytes);

// The part after the last "/" or "\" (the whole path when there is none).
std::string baseName(const std::string& path);

// baseName without its last "." and what follows it.
std::string stem(const std::string& path);

// A document's file name in a folder (the cache, or an extraction): the
// stored name is safe already, but whatever made the map, the name cannot
// leave the folder, and one that would be empty, "." or ".." is "document".
std::string fileNameOf(const std::string& docName);

// Writes every document of map into folder under its fileNameOf, never over
// the map's own file (mapPath, empty when there is none). Each document not
// written is handed to failed with its message; gives how many were written.
int extractDocuments(const Map& map, const std::string& folder, const std::string& mapPath,
                     const std::function<void(const std::string&)>& failed);

// What the desktop's opener (xdg-open) opens for a "file://" link: the
// path with what follows the first "#" and then the first "?" cut off, as
// the opener cuts them, and its escapes decoded. False when the link holds
// a NUL or another control character, as it is or escaped, which the
// opener would stop at or pass on: such a link is refused.
[[nodiscard]] bool openerPath(const std::string& link, std::string& path);

// Whether a link holds a control character (bytes 0 to 31 and 127).
bool hasControlCharacter(std::string_view link);

// Whether bytes (the whole of a file, or at least its first 64 KiB) are a
// document that the desktop shows rather than runs: by its content a PDF,
// PNG, JPEG, GIF, WebP or SVG picture, plain text or Markdown, HTML, an
// OpenDocument, Office or EPUB file, and named with an extension of that
// very type (a name with anything after it, such as a blank, a dot or an
// invisible character, is not). Everything else may run a program.
bool knownDocument(std::string_view name, std::string_view bytes);

// Whether name ends in the extension of one of the types above; for a
// file whose content cannot be read.
bool documentName(std::string_view name);

// Whether the file a link leads to opens without asking: a folder, a known
// document that is not executable, or a missing file with a document's name.
bool opensWithoutAsking(const std::string& file);

// A folder of this run's own under the temporary folder (TMPDIR or /tmp),
// made at the first call and private to the user; empty when none can be
// made. Opened documents go there when there is no preferences folder.
std::string privateTempFolder();

// Said once at start when neither HOME nor XDG_DATA_HOME names a
// preferences folder.
inline constexpr const char* kNoPreferences =
    "no preferences folder (neither HOME nor XDG_DATA_HOME is set): settings are kept until exit, "
    "opened documents go to a private temporary folder";

}  // namespace velku
