// Rollback journals for writes that overwrite a file where it is (a file
// with hard links, or one whose folder takes no new file): the old bytes
// are kept in a journal until the new ones are on disk, so a write that is
// killed, or that fails half-way, can always be undone.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace velku {

// The folder that holds the journals: "journal" in the per-user
// preferences folder, or, where there is none (neither XDG_DATA_HOME nor
// HOME is set), a private folder of the user's own under /tmp. Not created
// here; empty when no folder can be named.
std::string journalFolder();

// If a write into the file at path was interrupted (its journal is there
// and no running write holds it), puts the old file back and removes the
// journal; restored tells whether it did. Waits for a write still running
// to end. A journal left by a write that never touched the file is only
// removed. False, with "cannot restore <path> after an interrupted write",
// when the old file cannot be put back; nothing should then read the file.
[[nodiscard]] bool recoverInterruptedWrite(const std::string& path, bool& restored, std::string& err);

// The journal of one write in place, held (and locked) from begin to
// finish. Dropped unfinished, the journal stays for the next reader.
class Journal {
 public:
  Journal() = default;
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Copies the old bytes of the open file fd (st is its fstat) into a new
  // journal and makes it durable before anything is overwritten. newSize
  // is the size the file will have.
  [[nodiscard]] bool begin(int fd, const struct stat& st, std::uint64_t newSize, std::string& err);
  // Puts the old bytes back into fd after a write that failed.
  [[nodiscard]] bool rollback(int fd);
  // The new bytes are on disk: the journal goes.
  void finish();

 private:
  int fd_ = -1;
  std::string path_;  // the journal's name in journalFolder()
};

}  // namespace velku
