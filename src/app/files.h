// Small helpers on files and paths shared by the batch modes, the printer
// and the application.
#pragma once

#include <functional>
#include <string>

namespace velku {

struct Map;

// Reads a whole file (anything but a folder, pipes included); false when it
// cannot be read completely.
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
