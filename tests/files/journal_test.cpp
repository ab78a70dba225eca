#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include "files/file.h"
#include "files/journal.h"
#include "support.h"

namespace velku {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Each test keeps its journals in a folder of its own.
class JournalTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1); }

  std::string journals() const { return dir / "data/oskavel/velku-mapper/journal"; }
  std::string journalListing() const {
    std::string names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(journals(), ec)) names += e.path().filename().string() + " ";
    return names;
  }
  // The name a journal of the file at path has.
  std::string journalOf(const std::string& path) const {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    char name[64];
    std::snprintf(name, sizeof name, "/%llx-%llx.journal", static_cast<unsigned long long>(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    return journals() + name;
  }
  // Starts a journal for the file at path and overwrites its start with
  // cut, as a write that is then killed leaves it.
  void cutOffWrite(const std::string& path, const std::string& cut, std::uint64_t newSize) {
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    Journal journal;
    std::string err;
    ASSERT_TRUE(journal.begin(fd, st, newSize, err)) << err;
    ASSERT_EQ(::pwrite(fd, cut.data(), cut.size(), 0), ssize_t(cut.size()));
    ::close(fd);
  }

  TempDir dir;
};

bool waitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST_F(JournalTest, PutsBackAWriteThatWasCutOff) {
  const std::string old = test::randomBytes(200000, 1);
  test::writeFile(dir / "map", old);
  cutOffWrite(dir / "map", std::string(70000, 'x'), 300000);
  ASSERT_NE(test::readFile(dir / "map"), old);
  bool restored = false;
  std::string err;
  ASSERT_TRUE(recoverInterruptedWrite(dir / "map", restored, err)) << err;
  EXPECT_TRUE(restored);
  EXPECT_EQ(test::readFile(dir / "map"), old);
  EXPECT_EQ(journalListing(), "");
  ASSERT_TRUE(recoverInterruptedWrite(dir / "map", restored, err)) << err;
  EXPECT_FALSE(restored);
}

// Any write into the file, not only a read, undoes the cut-off write first.
TEST_F(JournalTest, TheNextWriteFirstPutsTheOldFileBack) {
  test::writeFile(dir / "map", "the old map");
  fs::create_hard_link(dir / "map", dir / "link");
  cutOffWrite(dir / "map", "XXXXXXX", 40);
  std::string err;
  ASSERT_TRUE(writeFileSafely(dir / "link", "new", err)) << err;
  EXPECT_EQ(test::readFile(dir / "map"), "new");
  EXPECT_EQ(journalListing(), "");
}

// Cases of journals that must be dropped without touching the file.
struct LeftJournal {
  const char* name;
  std::function<void(const std::string& journal, const std::string& file)> make;
};

class DropsJournal : public JournalTest, public ::testing::WithParamInterface<LeftJournal> {};

TEST_P(DropsJournal, AndLeavesTheFileAlone) {
  test::writeFile(dir / "map", "the map as it is");
  GetParam().make(journalOf(dir / "map"), dir / "map");
  const std::string now = test::readFile(dir / "map");
  bool restored = true;
  std::string err;
  ASSERT_TRUE(recoverInterruptedWrite(dir / "map", restored, err)) << err;
  EXPECT_FALSE(restored);
  EXPECT_EQ(test::readFile(dir / "map"), now);
  EXPECT_EQ(journalListing(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Journal, DropsJournal,
    ::testing::Values(
        // Killed while the journal was written: the file was never touched.
        LeftJournal{"Incomplete", [](const std::string& journal, const std::string&) {
                      test::writeFile(journal, std::string(64, '\0') + "the map as");
                    }},
        LeftJournal{"Empty", [](const std::string& journal, const std::string&) { test::writeFile(journal, ""); }},
        // A complete journal whose file has since become one no cut-off
        // write leaves: it belongs to an earlier file.
        LeftJournal{"OfAnotherFile",
                    [](const std::string& journal, const std::string& file) {
                      test::writeFile(file + ".copy", test::readFile(file));
                      const int fd = ::open(file.c_str(), O_RDWR);
                      struct stat st {};
                      ::fstat(fd, &st);
                      Journal j;
                      std::string err;
                      EXPECT_TRUE(j.begin(fd, st, 20, err)) << err;
                      ::close(fd);
                      test::writeFile(file, std::string(5000, 'z'));  // written in place: the same inode
                      EXPECT_TRUE(fs::exists(journal));
                    }}),
    [](const auto& row) { return std::string(row.param.name); });

// A journal held by a write that is still running is waited for, and then
// the file is the one that write made.
TEST_F(JournalTest, WaitsForAWriteStillRunning) {
  test::writeFile(dir / "map", std::string(100000, 'o'));
  const int fd = ::open((dir / "map").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct stat st {};
  ASSERT_EQ(::fstat(fd, &st), 0);
  Journal journal;
  std::string err;
  ASSERT_TRUE(journal.begin(fd, st, 3, err)) << err;
  bool restored = true, ok = false;
  std::thread reader([&] {
    std::string readErr;
    ok = recoverInterruptedWrite(dir / "map", restored, readErr);
  });
  // The reader waits for the journal's lock ("->" marks a waiting lock).
  EXPECT_TRUE(waitFor([] { return test::readFile("/proc/locks").find("->") != std::string::npos; }));
  ASSERT_EQ(::pwrite(fd, "new", 3, 0), 3);
  ASSERT_EQ(::ftruncate(fd, 3), 0);
  journal.finish();
  reader.join();
  ::close(fd);
  EXPECT_TRUE(ok);
  EXPECT_FALSE(restored);
  EXPECT_EQ(test::readFile(dir / "map"), "new");
}

// Kills a process that overwrites a hard-linked file at a chosen moment;
// the next read gives back the old file whole, under both names.
struct KillPoint {
  const char* name;
  // Whether the moment has come, given the target and the journal's name.
  std::function<bool(const std::string& file, const std::string& journal, const std::string& old)> due;
};

class KilledWrite : public JournalTest, public ::testing::WithParamInterface<KillPoint> {};

TEST_P(KilledWrite, IsPutBackByTheNextReader) {
  const std::string old = test::randomBytes(8u << 20, 3), fresh = test::randomBytes(10u << 20, 4);
  test::writeFile(dir / "map", old);
  fs::create_hard_link(dir / "map", dir / "link");
  const std::string journal = journalOf(dir / "map");
  const pid_t child = ::fork();
  if (child == 0) {
    std::string err;
    ::_exit(writeFileSafely(dir / "map", fresh, err) ? 0 : 1);
  }
  const bool due = waitFor([&] { return GetParam().due(dir / "map", journal, old); });
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(due) << "the write ended before the moment came";
  EXPECT_TRUE(WIFSIGNALED(status));
  bool restored = false;
  std::string err;
  ASSERT_TRUE(recoverInterruptedWrite(dir / "link", restored, err)) << err;
  EXPECT_TRUE(test::readFile(dir / "map") == old);
  EXPECT_EQ(fs::hard_link_count(dir / "map"), 2u);
  EXPECT_EQ(journalListing(), "");
}

// The first bytes of a file, to see cheaply whether a write reached it.
std::string head(const std::string& file) {
  std::string bytes(4096, '\0');
  const int fd = ::open(file.c_str(), O_RDONLY);
  const ssize_t n = fd >= 0 ? ::pread(fd, bytes.data(), bytes.size(), 0) : -1;
  if (fd >= 0) ::close(fd);
  bytes.resize(n > 0 ? std::size_t(n) : 0);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Journal, KilledWrite,
    ::testing::Values(
        KillPoint{"WhileTheJournalIsWritten",
                  [](const std::string&, const std::string& journal, const std::string&) {
                    struct stat st {};
                    return ::stat(journal.c_str(), &st) == 0 && st.st_size > (1 << 20);
                  }},
        KillPoint{"WhileTheFileIsOverwritten",
                  [](const std::string& file, const std::string&, const std::string& old) {
                    return head(file) != old.substr(0, 4096);
                  }}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(JournalFolder, IsInThePreferencesFolderOrAPrivateOneUnderTmp) {
  const std::string data = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  EXPECT_EQ(journalFolder(), data + "/oskavel/velku-mapper/journal");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(journalFolder(), "/home/someone/.local/share/oskavel/velku-mapper/journal");
  unsetenv("HOME");
  EXPECT_EQ(journalFolder(), "/tmp/velku-mapper-" + std::to_string(::geteuid()) + "/journal");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  if (home) setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
}  // namespace velku
