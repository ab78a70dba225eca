#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "files/file.h"
#include "support.h"

namespace velku {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

TEST(ReadWholeFile, ReadsEveryByte) {
  TempDir dir;
  const std::string bytes = test::randomBytes(300000, 1) + std::string("\r\n\0", 3);
  test::writeFile(dir / "f", bytes);
  std::string got, err;
  ASSERT_TRUE(readWholeFile(dir / "f", got, err)) << err;
  EXPECT_EQ(got, bytes);
  test::writeFile(dir / "empty", "");
  ASSERT_TRUE(readWholeFile(dir / "empty", got, err)) << err;
  EXPECT_EQ(got, "");
}

TEST(ReadWholeFile, RefusesMissingFilesAndFolders) {
  TempDir dir;
  std::string got, err;
  EXPECT_FALSE(readWholeFile(dir / "missing", got, err));
  EXPECT_EQ(err, "cannot read " + (dir / "missing"));
  EXPECT_FALSE(readWholeFile(dir.path.string(), got, err));
  EXPECT_EQ(err, "cannot read " + dir.path.string());
}

// Input may come through a pipe: a named one, or one a shell made.
TEST(ReadWholeFile, ReadsPipesToTheirEnd) {
  TempDir dir;
  const std::string bytes = test::randomBytes(1u << 20, 2);
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  std::thread writer([&] { test::writeFile(dir / "fifo", bytes); });
  std::string got, err;
  EXPECT_TRUE(readWholeFile(dir / "fifo", got, err)) << err;
  writer.join();
  EXPECT_EQ(got, bytes);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  std::thread feeder([&] {
    for (std::string_view rest = bytes; !rest.empty();) {
      const ssize_t n = ::write(ends[1], rest.data(), rest.size());
      if (n <= 0) break;
      rest.remove_prefix(std::size_t(n));
    }
    ::close(ends[1]);
  });
  EXPECT_TRUE(readWholeFile("/proc/self/fd/" + std::to_string(ends[0]), got, err)) << err;
  feeder.join();
  ::close(ends[0]);
  EXPECT_EQ(got, bytes);
}

TEST(WriteFileAtomic, CreatesAndReplaces) {
  TempDir dir;
  std::string err;
  ASSERT_TRUE(writeFileSafely(dir / "f", "first", err)) << err;
  ASSERT_TRUE(writeFileSafely(dir / "f", "second", err)) << err;
  EXPECT_EQ(test::readFile(dir / "f"), "second");
  EXPECT_EQ(dir.listing(), "f");
}

TEST(WriteFileAtomic, WritesPiecesInOrder) {
  TempDir dir;
  const std::string large = test::randomBytes(3u << 20, 4);
  const std::string_view pieces[] = {"head", "", large, "tail", std::string_view("\0\r\n", 3)};
  std::string err;
  ASSERT_TRUE(writeFileSafely(dir / "f", pieces, err)) << err;
  EXPECT_EQ(test::readFile(dir / "f"), "head" + large + "tail" + std::string("\0\r\n", 3));
  EXPECT_EQ(dir.listing(), "f");
}

// Whatever sits where a careless writer would put its temporary file (a
// file of the user's, a link into another folder, a pipe, a folder) is
// left exactly as it was, and the save still succeeds.
TEST(WriteFileAtomic, LeavesEveryOtherFileAlone) {
  TempDir dir, elsewhere;
  test::writeFile(elsewhere / "victim", "unrelated");
  const std::vector<std::pair<const char*, std::function<void(const std::string&)>>> planted = {
      {"file", [](const std::string& p) { test::writeFile(p, "the user's own"); }},
      {"link", [&](const std::string& p) { fs::create_symlink(elsewhere / "victim", p); }},
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"folder", [](const std::string& p) { fs::create_directory(p); }},
  };
  for (const auto& [kind, plant] : planted) {
    SCOPED_TRACE(kind);
    test::writeFile(dir / "f", "old");
    plant(dir / "f.tmp");
    const auto before = fs::symlink_status(dir / "f.tmp").type();
    std::string err;
    ASSERT_TRUE(writeFileSafely(dir / "f", "new", err)) << err;
    EXPECT_EQ(test::readFile(dir / "f"), "new");
    EXPECT_EQ(fs::symlink_status(dir / "f.tmp").type(), before);
    if (std::string(kind) == "file") {
      EXPECT_EQ(test::readFile(dir / "f.tmp"), "the user's own");
    }
    EXPECT_EQ(dir.listing(), "f f.tmp");
    fs::remove_all(dir / "f.tmp");
  }
  EXPECT_EQ(test::readFile(elsewhere / "victim"), "unrelated");
}

// A link stays a link, through a chain and across folders, and the file
// at its end gets the bytes; a link to a file not made yet creates it.
TEST(WriteFileAtomic, KeepsSymbolicLinks) {
  TempDir dir;
  fs::create_directory(dir / "real");
  test::writeFile(dir / "real/map", "old");
  fs::create_symlink("real/map", dir / "hop");
  fs::create_symlink(dir / "hop", dir / "link");
  fs::create_symlink("real/later", dir / "dangling");
  std::string err;
  ASSERT_TRUE(writeFileSafely(dir / "link", "new", err)) << err;
  ASSERT_TRUE(writeFileSafely(dir / "dangling", "made", err)) << err;
  EXPECT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_TRUE(fs::is_symlink(dir / "hop"));
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ(test::readFile(dir / "real/map"), "new");
  EXPECT_EQ(test::readFile(dir / "real/later"), "made");
  EXPECT_EQ(dir.listing(), "dangling hop link real");
}

TEST(WriteFileAtomic, KeepsPermissionsAndOwner) {
  TempDir dir;
  const bool root = ::geteuid() == 0;
  for (const mode_t mode : {0600, 0640, 0664, 0755}) {
    SCOPED_TRACE(mode);
    test::writeFile(dir / "f", "old");
    ASSERT_EQ(::chmod((dir / "f").c_str(), mode), 0);
    if (root) {
      ASSERT_EQ(::chown((dir / "f").c_str(), 65534, 65534), 0);
    }
    std::string err;
    ASSERT_TRUE(writeFileSafely(dir / "f", "new", err)) << err;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
    if (root) {
      EXPECT_EQ(st.st_uid, 65534u);
      EXPECT_EQ(st.st_gid, 65534u);
    }
    EXPECT_EQ(test::readFile(dir / "f"), "new");
  }
}

TEST(WriteFileAtomic, RefusesAFileNobodyMayWrite) {
  TempDir dir;
  test::writeFile(dir / "f", "old");
  ASSERT_EQ(::chmod((dir / "f").c_str(), 0444), 0);
  std::string err;
  EXPECT_FALSE(writeFileSafely(dir / "f", "new", err));
  EXPECT_EQ(err, "cannot write " + (dir / "f"));
  EXPECT_EQ(test::readFile(dir / "f"), "old");
  EXPECT_EQ(dir.listing(), "f");
}

TEST(WriteFileAtomic, KeepsHardLinks) {
  TempDir dir;
  test::writeFile(dir / "f", std::string(5000, 'o'));
  fs::create_hard_link(dir / "f", dir / "g");
  std::string err;
  ASSERT_TRUE(writeFileSafely(dir / "f", "shorter", err)) << err;
  EXPECT_EQ(test::readFile(dir / "g"), "shorter");
  EXPECT_EQ(fs::hard_link_count(dir / "f"), 2u);
  EXPECT_EQ(dir.listing(), "f g");
}

// Output for a pipe goes through the pipe; the pipe stays a pipe.
TEST(WriteFileAtomic, WritesIntoAPipe) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = test::readFile(dir / "pipe"); });
  const std::string large = test::randomBytes(3u << 20, 7);
  std::string err;
  EXPECT_TRUE(writeFileSafely(dir / "pipe", large, err)) << err;
  reader.join();
  EXPECT_EQ(got, large);
  EXPECT_EQ(fs::status(dir / "pipe").type(), fs::file_type::fifo);
  EXPECT_EQ(dir.listing(), "pipe");
}

// The temporary file's name must fit the limit even when the target's
// name already uses all of it.
TEST(WriteFileAtomic, WritesANameOfTheLongestLength) {
  TempDir dir;
  const std::string name = std::string(253, 'n') + "\xc3\xa9";
  std::string err;
  ASSERT_TRUE(writeFileSafely(dir / name, "first", err)) << err;
  ASSERT_TRUE(writeFileSafely(dir / name, "second", err)) << err;
  EXPECT_EQ(test::readFile(dir / name), "second");
  EXPECT_EQ(dir.listing(), name);
}

// A file that may be written in a folder that takes no new file is
// written in place; the process runs as an ordinary user for this, since
// root may create files anywhere.
TEST(WriteFileAtomic, WritesInPlaceWhenTheFolderTakesNoNewFile) {
  TempDir dir;
  fs::create_directory(dir / "locked");
  test::writeFile(dir / "locked/f", std::string(100, 'o'));
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
    ASSERT_EQ(::chown((dir / "locked/f").c_str(), 65534, 65534), 0);
    fs::create_directory(dir / "data");
    ASSERT_EQ(::chown((dir / "data").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0555), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);  // for the journal, a folder this user may write
    std::string err;
    ::_exit(writeFileSafely(dir / "locked/f", "new", err) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(test::readFile(dir / "locked/f"), "new");
  ASSERT_EQ(::chmod((dir / "locked").c_str(), 0755), 0);
}

TEST(WriteFileAtomic, FailsWhenTheFolderIsAFile) {
  TempDir dir;
  test::writeFile(dir / "file", "x");
  std::string err;
  EXPECT_FALSE(writeFileSafely(dir / "file/f", "new", err));
  EXPECT_EQ(err, "cannot write " + (dir / "file/f"));
  EXPECT_EQ(dir.listing(), "file");
}

TEST(WriteFileAtomic, FailsWhenTheTargetIsAFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "d/inside");
  std::string err;
  EXPECT_FALSE(writeFileSafely(dir / "d", "new", err));
  EXPECT_EQ(err, "cannot write " + (dir / "d"));
  EXPECT_EQ(dir.listing(), "d");
}

TEST(WriteFileAtomic, WriteCutShortByAFileSizeLimit) {
  TempDir dir;
  test::writeFile(dir / "f", "old");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string err;
  const bool ok = writeFileSafely(dir / "f", std::string(100000, 'n'), err);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, "cannot write " + (dir / "f"));
  EXPECT_EQ(test::readFile(dir / "f"), "old");
  EXPECT_EQ(dir.listing(), "f");
}

// Whether process pid waits for a lock: /proc/locks lists each waiter as
// "N: -> FLOCK ADVISORY WRITE pid ...".
bool waitsForALock(pid_t pid) {
  std::istringstream locks(test::readFile("/proc/locks"));
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, arrow, kind, mode, access;
    long who = 0;
    if (fields >> number >> arrow >> kind >> mode >> access >> who && arrow == "->" && who == pid) return true;
  }
  return false;
}

// A second process waiting for the lock while the first replaces the file
// ends up holding the new file, not the one it first opened. The child is
// made before the lock is taken, so it holds no copy of the lock itself.
TEST(FileLock, FollowsTheFileThatReplacedTheLockedOne) {
  TempDir dir;
  test::writeFile(dir / "map", "old");
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    char c;
    if (::read(go[0], &c, 1) != 1) ::_exit(3);
    FileLock mine;
    std::string e;
    if (!mine.lock(dir / "map", e)) ::_exit(2);
    ::_exit(test::readFile(dir / "map") == "new" ? 0 : 1);
  }
  auto held = std::make_unique<FileLock>();
  std::string err;
  ASSERT_TRUE(held->lock(dir / "map", err)) << err;
  ASSERT_EQ(::write(go[1], "g", 1), 1);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!waitsForALock(child) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(waitsForALock(child)) << "the child never waited for the lock";
  int status = 0;
  EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0);
  ASSERT_TRUE(writeFileSafely(dir / "map", "new", err)) << err;
  held.reset();
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(go[0]);
  ::close(go[1]);
}

TEST(FileLock, NeedsNothingWhereThereIsNoFile) {
  TempDir dir;
  FileLock lock;
  std::string err;
  EXPECT_TRUE(lock.lock(dir / "missing", err)) << err;
  EXPECT_EQ(dir.listing(), "");
}

}  // namespace
}  // namespace velku

namespace velku {
namespace {

// A sticky folder anyone may write into, as /tmp, inside a fresh folder
// other users may enter; needs root to hand files to another user.
struct SharedFolder {
  SharedFolder() {
    ::chmod(dir.path.c_str(), 0755);
    fs::create_directory(dir / "sticky");
    ::chmod((dir / "sticky").c_str(), 01777);
    fs::create_directory(dir / "rootonly");
    ::chmod((dir / "rootonly").c_str(), 0700);
    test::writeFile(dir / "precious", "root's own");
    fs::create_directory(dir / "data");
    ::chown((dir / "data").c_str(), kNobody, kNobody);
  }
  static constexpr uid_t kNobody = 65534;
  test::TempDir dir;
};

// Runs f in a child process as uid 65534 (with a preferences folder of its
// own); gives its exit status.
int asNobody(const SharedFolder& shared, const std::function<bool()>& f) {
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setgid(SharedFolder::kNobody) != 0 || ::setuid(SharedFolder::kNobody) != 0) ::_exit(2);
    setenv("XDG_DATA_HOME", (shared.dir / "data").c_str(), 1);
    ::_exit(f() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct PlantedLink {
  const char* name;
  const char* link;  // in the sticky folder
  const char* to;    // relative to the test's folder
  uid_t owner;       // of the link
  bool asNobody;     // the writer runs as uid 65534, else as root
  bool followed;
};

class SharedFolderLinks : public ::testing::TestWithParam<PlantedLink> {};

TEST_P(SharedFolderLinks, AreFollowedOnlyWhenTheKernelWould) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a link to another user";
  const PlantedLink& c = GetParam();
  SharedFolder shared;
  const test::TempDir& dir = shared.dir;
  const std::string link = dir / (std::string("sticky/") + c.link), to = dir / c.to;
  ASSERT_EQ(::symlink(to.c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), c.owner, c.owner), 0);
  if (c.asNobody) ::chmod((dir / "precious").c_str(), 0666);
  const std::string before = fs::exists(to) ? test::readFile(to) : "";
  std::string err;
  const auto write = [&] { return writeFileSafely(link, "planted", err); };
  const bool ok = c.asNobody ? asNobody(shared, write) == 0 : write();
  EXPECT_EQ(ok, c.followed) << err;
  EXPECT_EQ(fs::is_symlink(link), true);
  if (c.followed) {
    EXPECT_EQ(test::readFile(to), "planted");
  } else {
    EXPECT_EQ(err, "cannot write " + link + ": link in a shared folder");
    EXPECT_EQ(fs::exists(to) ? test::readFile(to) : "", before);
    EXPECT_TRUE(fs::is_empty(dir / "rootonly"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    WriteFileAtomic, SharedFolderLinks,
    ::testing::Values(PlantedLink{"AnotherUsersLinkToAFile", "out.pdf", "precious", 65534, false, false},
                      PlantedLink{"AnotherUsersLinkToANewName", "evil.conf", "rootonly/new", 65534, false, false},
                      PlantedLink{"TheFolderOwnersLink", "mine.pdf", "precious", 0, false, true},
                      PlantedLink{"TheWritersOwnLink", "own.pdf", "precious", 65534, true, true},
                      PlantedLink{"RootsLinkWrittenByAnother", "roots.pdf", "precious", 0, true, true}),
    [](const auto& row) { return std::string(row.param.name); });

// Another user's file that anyone may write, in a sticky folder: the
// folder refuses the rename, so the file is overwritten where it is, with
// a journal, and stays the other user's.
TEST(WriteFileAtomic, OverwritesAnotherUsersWritableFileInAStickyFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to write as another user";
  SharedFolder shared;
  const test::TempDir& dir = shared.dir;
  const std::string file = dir / "sticky/shared.vkmap";
  test::writeFile(file, std::string(10000, 'o'));
  ASSERT_EQ(::chmod(file.c_str(), 0666), 0);
  const std::string fresh = test::randomBytes(20000, 5);
  std::string err;
  EXPECT_EQ(asNobody(shared, [&] { return writeFileSafely(file, fresh, err); }), 0);
  EXPECT_EQ(test::readFile(file), fresh);
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  std::string left;
  ASSERT_EQ(test::run("ls -A " + test::quote(dir / "sticky") + " " + test::quote(dir / "data/oskavel/velku-mapper/journal"),
                      left),
            0);
  EXPECT_EQ(left, dir / "data/oskavel/velku-mapper/journal:\n\n" + dir / "sticky:\nshared.vkmap\n");
}

}  // namespace
}  // namespace velku

namespace velku {
namespace {

// A machine described by files laid out as /proc and /sys/fs/cgroup lay
// them out: the process's groups, the memory it has, and group limits.
struct MemoryCase {
  const char* name;
  std::string cgroups;                                        // /proc/self/cgroup
  std::string meminfo;                                        // /proc/meminfo
  std::vector<std::pair<std::string, std::string>> limits;  // files under the cgroup root
  std::uint64_t budget;
};

class MemoryBudget : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryBudget, IsTheLeastOfWhatIsAvailableAndEveryLimit) {
  const MemoryCase& c = GetParam();
  test::TempDir dir;
  test::writeFile(dir / "cgroup", c.cgroups);
  test::writeFile(dir / "meminfo", c.meminfo);
  for (const auto& [file, value] : c.limits) test::writeFile(dir / ("sys" + file), value + "\n");
  const MemorySources from{dir / "cgroup", dir / "meminfo", dir / "sys"};
  EXPECT_EQ(memoryBudget(from), c.budget);
}

const std::string kEightGigabytes = "MemTotal: 16000000 kB\nMemFree: 100 kB\nMemAvailable: 8000000 kB\nSwapFree: 0 kB\n";
constexpr std::uint64_t kEight = 8000000ull * 1024;

INSTANTIATE_TEST_SUITE_P(
    Limits, MemoryBudget,
    ::testing::Values(
        MemoryCase{"AvailableMemoryAndFreeSwapNotTotal",
                   "0::/\n", "MemTotal: 64000000 kB\nMemAvailable: 1000 kB\nSwapTotal: 900 kB\nSwapFree: 500 kB\n",
                   {}, 1500 * 1024},
        MemoryCase{"VersionOneGroup", "12:memory:/user/app\n3:cpu:/user\n", kEightGigabytes,
                   {{"/memory/user/app/memory.limit_in_bytes", "400000000"}}, 400000000},
        MemoryCase{"VersionOneParentGroup", "7:cpuacct,memory:/user/app\n", kEightGigabytes,
                   {{"/memory/user/app/memory.limit_in_bytes", "9223372036854771712"},
                    {"/memory/user/memory.limit_in_bytes", "300000000"}},
                   300000000},
        MemoryCase{"VersionTwoGroup", "0::/session/app\n", kEightGigabytes,
                   {{"/session/app/memory.max", "200000000"}}, 200000000},
        MemoryCase{"VersionTwoParentGroup", "0::/session/app\n", kEightGigabytes,
                   {{"/session/app/memory.max", "max"}, {"/session/memory.max", "100000000"}}, 100000000},
        MemoryCase{"NoLimitAnywhere", "0::/session/app\n", kEightGigabytes,
                   {{"/session/app/memory.max", "max"}}, kEight}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velku
