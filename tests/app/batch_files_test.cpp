// What the batch modes do to the files around them: they change their own
// output and nothing else, keep links and permissions, never mix two runs'
// saves, refuse inputs they cannot read to an end, and answer archives that
// declare more than memory holds with a message instead of an abort.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <thread>

#include "files/sanitizer.h"
#include "map/map.h"
#include "run_program.h"

namespace velku {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::quote;
using test::readFile;
using test::runProgram;
using test::randomBytes;
using test::writeFile;


class BatchFiles : public testing::Test {
 protected:
  std::string path(const std::string& name) const { return tmp_.file(name); }

  // A map of two nodes, with the given documents on node 1.
  std::string map(const std::string& name, const std::vector<std::pair<std::string, std::string>>& docs = {}) {
    Map m;
    const NodeId first = m.add(0, 0, "First", 208);
    m.add(0, 100, "Second", 208);
    for (const auto& [doc, bytes] : docs) m.attach(first, doc, bytes);
    std::string err;
    EXPECT_TRUE(m.save(path(name), err)) << err;
    return path(name);
  }

  // Runs a shell command line in which $P stands for the program; gives
  // what it printed on standard output and its exit status.
  int shell(const std::string& line, std::string& out) {
    const std::string script = "P=" + quote(std::string(VELKU_BINARY_DIR) + "/velku-mapper") + "; cd " +
                               quote(tmp_.path.string()) + " || exit 99\n" + line;
    return test::run("bash -c " + quote(script), out);
  }

  void python(const std::string& script) {
    writeFile(path("make.py"), script);
    ASSERT_EQ(std::system(("python3 " + path("make.py") + " " + quote(tmp_.path.string())).c_str()), 0);
  }

  test::TempDir tmp_;
};

TEST_F(BatchFiles, ExtractLeavesTheUsersOwnFilesAlone) {
  const std::string m = map("plan.vkmap", {{"notes.pdf", "the paper"}});
  writeFile(path("out/notes.pdf.tmp"), "the user's own file");
  Outcome r = runProgram({"--extract", m, path("out")});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(readFile(path("out/notes.pdf")), "the paper");
  EXPECT_EQ(readFile(path("out/notes.pdf.tmp")), "the user's own file");

  // Documents whose names differ only by ".tmp" both arrive whole.
  const std::string both = map("both.vkmap", {{"notes.pdf", "first"}, {"notes.pdf.tmp", "second"}});
  r = runProgram({"--extract", both, path("fresh")});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "2 documents written to " + path("fresh") + "\n");
  EXPECT_EQ(readFile(path("fresh/notes.pdf")), "first");
  EXPECT_EQ(readFile(path("fresh/notes.pdf.tmp")), "second");
}

// A map reached through a link keeps the link, and a private map stays
// private; a read-only map is not written at all.
TEST_F(BatchFiles, AttachKeepsLinksAndPermissions) {
  fs::create_directory(path("real"));
  const std::string real = map("real/plan.vkmap");
  ASSERT_EQ(::chmod(real.c_str(), 0600), 0);
  fs::create_symlink("real/plan.vkmap", path("link.vkmap"));
  writeFile(path("doc.txt"), "a document");
  Outcome r = runProgram({"--attach", path("link.vkmap"), "1", path("doc.txt")});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_TRUE(fs::is_symlink(path("link.vkmap")));
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  Map m;
  std::string err;
  ASSERT_TRUE(m.load(real, err)) << err;
  ASSERT_EQ(m.docs.size(), 1u);
  EXPECT_EQ(m.docs[0].bytes, "a document");

  ASSERT_EQ(::chmod(real.c_str(), 0444), 0);
  const std::string before = readFile(real);
  r = runProgram({"--attach", real, "1", path("doc.txt")});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, "cannot write " + real + "\n");
  EXPECT_EQ(readFile(real), before);
}

TEST_F(BatchFiles, OutputsThatNameTheInputAreRefused) {
  const std::string m = map("plan.vkmap", {{"plan.vkmap", "a document named like its map"}});
  fs::create_symlink("plan.vkmap", path("alias.vkmap"));
  writeFile(path("notes.md"), "- a\n");
  const std::string mapBytes = readFile(m);
  const std::string refused = "refusing to overwrite the map " + m + "\n";
  struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--pdf", m, m}, refused},
      {{"--pdf", m, path("alias.vkmap")}, refused},
      {{"--extract", m, path("")}, refused},
      {{"--shot", m, m}, refused},
      {{"--import", path("notes.md"), path("notes.md")}, "refusing to overwrite the outline " + path("notes.md") + "\n"},
  };
  for (const auto& c : cases) {
    Outcome r = runProgram(c.args, {}, {"SDL_VIDEO_DRIVER=dummy", "HOME=" + path("home"), "XDG_DATA_HOME=" + path("xdg")});
    EXPECT_EQ(r.status, 1) << c.args[0] << r;
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(readFile(m), mapBytes) << c.args[0];
  }
  EXPECT_EQ(readFile(path("notes.md")), "- a\n");
}

TEST_F(BatchFiles, PrintsIntoAPipe) {
  const std::string m = map("plan.vkmap");
  ASSERT_EQ(::mkfifo(path("out.pdf").c_str(), 0600), 0);
  std::string got;
  std::thread reader([&] { got = readFile(path("out.pdf")); });
  Outcome r = runProgram({"--pdf", m, path("out.pdf")}, {}, {"HOME=" + path("home"), "XDG_DATA_HOME=" + path("xdg")});
  reader.join();
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_TRUE(got.starts_with("%PDF-")) << got.substr(0, 16);
  EXPECT_TRUE(got.ends_with("%%EOF\n"));
  EXPECT_EQ(fs::status(path("out.pdf")).type(), fs::file_type::fifo);
}

// Two runs attaching to one map at the same moment: each run that says it
// embedded its document finds it in the map whole, and the archive is
// never a mix of the two.
TEST_F(BatchFiles, ConcurrentAttachesNeverMix) {
  writeFile(path("a.bin"), randomBytes(1 << 20, 1));
  writeFile(path("b.bin"), randomBytes(1 << 20, 2));
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    map("plan.vkmap");
    std::string out;
    ASSERT_EQ(shell("($P --attach plan.vkmap 1 a.bin > /dev/null 2>&1; echo a $?) > sa & "
                    "($P --attach plan.vkmap 2 b.bin > /dev/null 2>&1; echo b $?) > sb & wait; cat sa sb",
                    out),
              0);
    Map m;
    std::string err;
    ASSERT_TRUE(m.load(path("plan.vkmap"), err)) << err;
    for (const char* who : {"a", "b"}) {
      if (out.find(std::string(who) + " 0") == std::string::npos) continue;
      const std::string name = std::string(who) + ".bin";
      const Doc* doc = nullptr;
      for (const Doc& d : m.docs)
        if (d.name == name) doc = &d;
      ASSERT_TRUE(doc) << name << " reported embedded but missing; " << out;
      EXPECT_TRUE(doc->bytes == readFile(path(name))) << name << " is not whole";
    }
    Outcome check = runProgram({"--check", path("plan.vkmap")});
    EXPECT_EQ(check.err, "") << check;
  }
}

// Archives of a few kilobytes that unpack to gigabytes, run under a 1 GB
// address-space limit: each ends with one line and status 1.
TEST_F(BatchFiles, ArchivesLargerThanMemoryAreRefused) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizers' shadow memory does not run under an address-space limit";
  python(R"(
import struct, sys, zipfile, zlib
d = sys.argv[1]
def declare(path, sizes):
    # The central directory says each docs member unpacks to the given size.
    raw = bytearray(open(path, "rb").read())
    at, k = 0, 0
    while True:
        at = raw.find(b"PK\x01\x02", at)
        if at < 0: break
        name = bytes(raw[at + 46: at + 46 + struct.unpack_from("<H", raw, at + 28)[0]])
        if name.startswith(b"docs/"):
            struct.pack_into("<I", raw, at + 24, sizes[k]); k += 1
        at += 46
    open(path, "wb").write(raw)
def make(name, members, method=zipfile.ZIP_DEFLATED):
    with zipfile.ZipFile(d + "/" + name, "w", method) as z:
        for n, data in members: z.writestr(n, data)
head = "velku mapper 1\nnode 1\n"
make("huge.vkmap", [("map", head), ("docs/x", b"\0" * 4096)])
declare(d + "/huge.vkmap", [0xFFFFFFFF])
make("five.vkmap", [("map", head)] + [("docs/%d" % i, b"\0" * 4096) for i in range(5)])
declare(d + "/five.vkmap", [1 << 30] * 5)
make("feeds.vkmap", [("map", b"\n" * (256 << 20))])
make("nodes.vkmap", [("map", b"velku mapper 1\n" + b"node 1\n" * (10 << 20))])
)");
  struct {
    const char* mode;
    const char* file;
    std::string err;
  } cases[] = {
      {"--check", "huge.vkmap", "huge.vkmap: too large to load (4.3 GB)"},
      {"--outline", "huge.vkmap", "huge.vkmap: too large to load (4.3 GB)"},
      {"--check", "five.vkmap", "five.vkmap: too large to load (5.4 GB)"},
      {"--check", "feeds.vkmap", "not a velku map"},
      {"--check", "nodes.vkmap", "out of memory"},
  };
  for (const auto& c : cases) {
    std::string out;
    const int status = shell(std::string("ulimit -v 1000000; $P ") + c.mode + " " + c.file + " 2>&1", out);
    EXPECT_EQ(status, 1) << c.mode << " " << c.file << ": " << out;
    EXPECT_EQ(out, c.err + "\n") << c.mode << " " << c.file;
  }
}

TEST_F(BatchFiles, StandardOutputThatCannotBeWrittenFails) {
  const std::string m = map("plan.vkmap");
  for (const char* mode : {"--outline", "--check"}) {
    std::string out;
    EXPECT_EQ(shell(std::string("$P ") + mode + " plan.vkmap 2>&1 >/dev/full", out), 1) << mode;
    EXPECT_EQ(out, "cannot write standard output\n") << mode;
  }
}

TEST_F(BatchFiles, CheckPrintsItsOkLineBeforeItsWarningsOnOnePipe) {
  Map m;
  const NodeId id = m.add(0, 0, "First", 208);
  m.attach(id, "spare.txt", "nobody names this");
  m.find(id)->docs.clear();
  std::string err;
  ASSERT_TRUE(m.save(path("plan.vkmap"), err)) << err;
  std::string out;
  EXPECT_EQ(shell("$P --check plan.vkmap 2>&1 | cat", out), 0);
  EXPECT_EQ(out, "ok  1 nodes, 0 links, 1 docs, 17 bytes of them\n"
                 "warning: 1 documents in the archive, 0 named by nodes\n");
}

// A map must be a file that can be read and read again; what is not is
// refused at once instead of waiting for a writer or reading forever.
TEST_F(BatchFiles, MapsThatAreNotFilesAreRefusedAtOnce) {
  ASSERT_EQ(::mkfifo(path("fifo.vkmap").c_str(), 0600), 0);
  for (const std::string& what : {path("fifo.vkmap"), std::string("/dev/zero")}) {
    std::string out;
    EXPECT_EQ(shell("timeout 20 $P --check " + quote(what) + " 2>&1", out), 1) << what;
    EXPECT_EQ(out, "cannot read " + what + "\n");
  }
}

// Outlines and documents may come through pipes.
TEST_F(BatchFiles, ReadsOutlinesAndDocumentsFromPipes) {
  std::string out;
  EXPECT_EQ(shell("printf '# Piped\\n- one\\n- two\\n' | $P --import /dev/stdin piped.vkmap", out), 0);
  EXPECT_EQ(out, "3 nodes, 2 links -> piped.vkmap\n");
  EXPECT_EQ(shell("$P --attach piped.vkmap 2 <(printf 'from a pipe')", out), 0);
  Map m;
  std::string err;
  ASSERT_TRUE(m.load(path("piped.vkmap"), err)) << err;
  ASSERT_EQ(m.docs.size(), 1u);
  EXPECT_EQ(m.docs[0].bytes, "from a pipe");
}

TEST_F(BatchFiles, SavesUnderTheLongestName) {
  writeFile(path("notes.md"), "- a\n");
  const std::string name = std::string(249, 'n') + ".vkmap";
  Outcome r = runProgram({"--import", path("notes.md"), path(name)});
  EXPECT_EQ(r.status, 0) << r;
  r = runProgram({"--import", path("notes.md"), path(name)});
  EXPECT_EQ(r.status, 0) << r;
  r = runProgram({"--check", path(name)});
  EXPECT_EQ(r.out, "ok  1 nodes, 0 links, 0 docs, 0 bytes of them\n") << r;
}

}  // namespace
}  // namespace velku
