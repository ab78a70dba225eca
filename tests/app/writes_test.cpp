// How the built program's writes hold up against other users and against
// being cut off: links planted in shared folders, saves in place that are
// killed, and signals that end a save half-way.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "run_program.h"

extern char** environ;

namespace velku {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::quote;
using test::readFile;
using test::runProgram;

bool waitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

class Writes : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir / name; }
  std::vector<std::string> env() const { return {"HOME=" + path("home"), "XDG_DATA_HOME=" + path("data")}; }
  // A map of two nodes, the second carrying a document of the given name
  // and size.
  std::string map(const std::string& name, const std::string& docName, std::size_t docSize) {
    test::writeFile(path("outline.md"), "# Plan\n- first\n- second\n");
    test::writeFile(path(docName), test::randomBytes(docSize, 9));
    EXPECT_EQ(runProgram({"--import", path("outline.md"), path(name)}, {}, env()).status, 0);
    EXPECT_EQ(runProgram({"--attach", path(name), "2", path(docName)}, {}, env()).status, 0);
    fs::remove(path(docName));
    return path(name);
  }
  // Starts the program; gives its process id.
  pid_t start(const std::vector<std::string>& args) {
    std::vector<std::string> words = {std::string(VELKU_BINARY_DIR) + "/velku-mapper"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    std::vector<std::string> vars = env();
    for (char** e = environ; *e; ++e)
      if (!std::string_view(*e).starts_with("HOME=") && !std::string_view(*e).starts_with("XDG_DATA_HOME="))
        vars.push_back(*e);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&quiet);
    return pid;
  }
  // The names in a folder that a save leaves behind it: hidden temporaries.
  static std::string temporaries(const std::string& folder) {
    std::string names;
    for (const auto& e : fs::directory_iterator(folder))
      if (e.path().filename().string().starts_with(".")) names += e.path().filename().string() + " ";
    return names;
  }

  test::TempDir dir;
};

// The attack as another user would make it: uid 65534 plants links in a
// sticky folder, and root then prints and extracts into that folder.
TEST_F(Writes, LinksPlantedInASharedFolderAreRefused) {
  if (::geteuid() != 0 || test::run("command -v setpriv > /dev/null") != 0) GTEST_SKIP() << "needs root and setpriv";
  const std::string m = map("m.vkmap", "evil.conf", 100);
  ASSERT_EQ(::chmod(dir.path.c_str(), 0755), 0);
  fs::create_directory(path("sticky"));
  ASSERT_EQ(::chmod(path("sticky").c_str(), 01777), 0);
  fs::create_directory(path("rootonly"));
  test::writeFile(path("precious"), "root's own");
  const std::string nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  ASSERT_EQ(test::run(nobody + "ln -s " + quote(path("precious")) + " " + quote(path("sticky/out.pdf"))), 0);
  ASSERT_EQ(test::run(nobody + "ln -s " + quote(path("rootonly/evil.conf")) + " " + quote(path("sticky/evil.conf"))),
            0);

  Outcome pdf = runProgram({"--pdf", m, path("sticky/out.pdf")}, {}, env());
  EXPECT_EQ(pdf.status, 1) << pdf;
  EXPECT_EQ(pdf.err, "cannot write " + path("sticky/out.pdf") + ": link in a shared folder\n");
  Outcome extract = runProgram({"--extract", m, path("sticky")}, {}, env());
  EXPECT_EQ(extract.status, 1) << extract;
  EXPECT_EQ(extract.err, "cannot write " + path("sticky") + "/evil.conf: link in a shared folder\n");
  EXPECT_EQ(extract.out, "0 documents written to " + path("sticky") + "\n");
  EXPECT_EQ(readFile(path("precious")), "root's own");
  EXPECT_TRUE(fs::is_empty(path("rootonly")));
}

// A hard-linked map is saved in place. Killed at the moment its first bytes
// have been overwritten, it is damaged until the next run opens it; that
// run puts the old map back, whichever name it is given.
TEST_F(Writes, AKilledSaveInPlaceIsUndoneByTheNextRun) {
  const std::string m = map("m.vkmap", "big.bin", 40u << 20);
  fs::create_hard_link(m, path("link.vkmap"));
  const std::string old = readFile(m);
  test::writeFile(path("small.txt"), "small");
  const pid_t pid = start({"--attach", m, "2", path("small.txt")});
  const auto changed = [&] {
    std::string head(256, '\0');
    FILE* f = std::fopen(m.c_str(), "rb");
    head.resize(f ? std::fread(head.data(), 1, head.size(), f) : 0);
    if (f) std::fclose(f);
    return head != old.substr(0, 256);
  };
  const bool due = waitFor(changed);
  ::kill(pid, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(due && WIFSIGNALED(status)) << "the save ended before it was killed";
  EXPECT_NE(readFile(m), old);
  Outcome check = runProgram({"--check", path("link.vkmap")}, {}, env());
  EXPECT_EQ(check.status, 0) << check;
  EXPECT_TRUE(readFile(m) == old);
  EXPECT_EQ(fs::hard_link_count(m), 2u);
  EXPECT_TRUE(fs::is_empty(path("data/oskavel/velku-mapper/journal")));
  EXPECT_EQ(test::run("unzip -tq " + quote(m) + " > /dev/null"), 0);
}

// A signal that ends the program while it writes a map's replacement
// removes that file first, then ends the program as it would have.
class SignalDuringSave : public Writes, public ::testing::WithParamInterface<int> {};

TEST_P(SignalDuringSave, RemovesTheTemporaryFile) {
  const std::string m = map("m.vkmap", "big.bin", 30u << 20);
  const std::string old = readFile(m);
  test::writeFile(path("small.txt"), "small");
  const pid_t pid = start({"--attach", m, "2", path("small.txt")});
  const bool due = waitFor([&] { return !temporaries(dir.path.string()).empty(); });
  ::kill(pid, GetParam());
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(due) << "no temporary file was seen";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam()) << status;
  EXPECT_EQ(temporaries(dir.path.string()), "");
  EXPECT_TRUE(readFile(m) == old);
}

INSTANTIATE_TEST_SUITE_P(Writes, SignalDuringSave, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& row) { return std::string(sigabbrev_np(row.param)); });

}  // namespace
}  // namespace velku

namespace velku {
namespace {

// Printing only reads the settings: it makes no preferences folder.
TEST(Preferences, PrintingCreatesNoFolder) {
  test::TempDir dir;
  test::writeFile(dir / "o.md", "- a\n");
  const std::vector<std::string> env = {"HOME=" + (dir / "home"), "XDG_DATA_HOME=" + (dir / "data")};
  ASSERT_EQ(runProgram({"--import", dir / "o.md", dir / "m.vkmap"}, {}, env).status, 0);
  Outcome r = runProgram({"--pdf", dir / "m.vkmap", dir / "m.pdf"}, {}, env);
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(dir.listing(), "m.pdf m.vkmap o.md");
}

// Without HOME and XDG_DATA_HOME there is no preferences folder: the
// screenshot mode says so once and writes nothing but its picture, neither
// settings nor a document folder in the working folder.
TEST(Preferences, WithoutAFolderNothingGoesIntoTheWorkingFolder) {
  test::TempDir dir, tmp;
  fs::create_directory(dir / "work");
  Outcome r = runProgram({"--shot", dir / "s.png"}, dir / "work",
                         {"HOME", "XDG_DATA_HOME", "SDL_VIDEO_DRIVER=dummy", "TMPDIR=" + tmp.path.string()});
  EXPECT_EQ(r.status, 0) << r;
  const std::string note =
      "no preferences folder (neither HOME nor XDG_DATA_HOME is set): settings are kept until exit, "
      "opened documents go to a private temporary folder\n";
  EXPECT_TRUE(r.err.starts_with(note)) << r;
  EXPECT_EQ(r.err.find(note, 1), std::string::npos);  // once
  EXPECT_EQ(dir.listing(), "s.png work");
  EXPECT_TRUE(fs::is_empty(dir / "work"));
  EXPECT_TRUE(fs::is_empty(tmp.path));
}

}  // namespace
}  // namespace velku

#include "app_fixture.h"
#include "files/journal.h"

namespace velku {
namespace {

// The editor opening a map whose save in place was cut off puts the old
// map back and says so.
class EditorOpen : public test::AppFixture {};

TEST_F(EditorOpen, SaysWhenItPutAnInterruptedSaveBack) {
  Map m;
  m.add(0, 0, "kept", 200);
  const std::string file = save(m, "m.vkmap");
  fs::create_hard_link(file, dir + "/link.vkmap");
  const std::string old = readFile(file);
  {
    const int fd = ::open(file.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    struct stat st {};
    ASSERT_EQ(::fstat(fd, &st), 0);
    Journal journal;
    std::string err;
    ASSERT_TRUE(journal.begin(fd, st, 10, err)) << err;
    ASSERT_EQ(::pwrite(fd, "cut off", 7, 0), 7);
    ::close(fd);  // the journal is dropped unfinished, as by a killed save
  }
  app->doOpen(dir + "/link.vkmap");
  EXPECT_EQ(app->flash, "put back as it was before an interrupted save: opened link.vkmap -- 1 nodes");
  EXPECT_TRUE(readFile(file) == old);
  ASSERT_EQ(app->map.nodes.size(), 1u);
  EXPECT_EQ(app->map.nodes[0].title, "kept");
}

}  // namespace
}  // namespace velku
