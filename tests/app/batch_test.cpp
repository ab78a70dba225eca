// The batch modes, run as a user runs them: the built program on real
// files, with exact output, error lines and exit status.
#include <gtest/gtest.h>

#include <filesystem>

#include "map/map.h"
#include "maps.h"
#include "run_program.h"

namespace velku {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::runProgram;

using test::readFile;
using test::randomBytes;
using test::writeFile;


// Fixture for running the built program on files in a fresh temporary folder per test; planMap
// saves the sample map and python writes archives the program's own save would never produce.
class Batch : public testing::Test {
 protected:

  // Joins with a slash, so path("") gives the folder itself with a trailing slash.
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // The Plan sample map, saved as plan.vkmap.
  std::string planMap() {
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return from the function and so
    // only work in functions returning void; a failed save still hands back the path and the run
    // that follows fails loudly.
    Map m = test::planMap();
    std::string err;
    EXPECT_TRUE(m.save(path("plan.vkmap"), err)) << err;
    // Each call saves over the same file, so calling it again, as the extract-folder test does,
    // restores the sample map.
    return path("plan.vkmap");
  }

  // Runs python3 with a script that gets the test folder as argv[1].
  void python(const std::string& script) {
    writeFile(path("make.py"), script);
    // The script reads the folder as argv[1]; any non-zero exit from python3 ends the test here.
    ASSERT_EQ(std::system(("python3 " + path("make.py") + " " + dir_).c_str()), 0);
  }

  // Must stay declared before dir_: members initialise in declaration order, and dir_ reads
  // tmp_.path.
  test::TempDir tmp_;
  std::string dir_ = tmp_.path.string();
};

TEST_F(Batch, OutlinePrintsTheOutlineAsIs) {
  Outcome r = runProgram({"--outline", planMap()});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "# Plan\n\n- Goals  [brief.pdf]\n  why\n  - Cost\n  - Time  <notes/time.txt>\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Batch, LoadFailuresPrintTheirMessage) {
  writeFile(path("junk.vkmap"), "this is not a zip archive at all");
  // Every mode fails on loading before it looks at its other arguments, so --extract without a
  // folder and --pdf without an output still report the unreadable map with status 1.
  for (std::string mode : {"--outline", "--check", "--extract", "--pdf"}) {
    Outcome r = runProgram({mode, path("missing.vkmap")});
    EXPECT_EQ(r.status, 1) << mode << r;
    EXPECT_EQ(r.err, "cannot read " + path("missing.vkmap") + "\n") << mode;
    EXPECT_EQ(r.out, "");
  }
  Outcome r = runProgram({"--check", path("junk.vkmap")});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, path("junk.vkmap") + " is not a zip archive\n");
}

TEST_F(Batch, CheckReportsCountsAndWarnings) {
  Outcome ok = runProgram({"--check", planMap()});
  EXPECT_EQ(ok.status, 0) << ok;
  // 14 bytes is the length of "%PDF-1.4 brief", the sample's one document.
  EXPECT_EQ(ok.out, "ok  3 nodes, 2 links, 1 docs, 14 bytes of them\n");
  EXPECT_EQ(ok.err, "");
  // A node names a document the archive lacks, another document is named by
  // no node, and one member's data does not match its CRC.
  python(R"(
import sys, zipfile, zlib
d = sys.argv[1]
text = "velku mapper 1\nnode 1\n  doc gone.pdf\n  doc kept.txt\nnode 2\n"
with zipfile.ZipFile(d + "/odd.vkmap", "w") as z:
    z.writestr("map", text)
    z.writestr("docs/kept.txt", "kept")
    z.writestr("docs/orphan.txt", "orphan data")
    z.writestr("docs/spare.txt", "spare")
raw = bytearray(open(d + "/odd.vkmap", "rb").read())
i = raw.index(b"orphan data")
raw[i] = ord("O")
open(d + "/odd.vkmap", "wb").write(raw)
)");
  // Warnings go to standard error but the status stays 0.
  Outcome odd = runProgram({"--check", path("odd.vkmap")});
  EXPECT_EQ(odd.status, 0) << odd;
  // 20 bytes is kept (4) + orphan data (11) + spare (5); gone.pdf adds nothing, having no member.
  EXPECT_EQ(odd.out, "ok  2 nodes, 0 links, 3 docs, 20 bytes of them\n");
  EXPECT_EQ(odd.err,
            "warning: docs/orphan.txt does not match its CRC\n"
            "warning: 3 documents in the archive, 2 named by nodes\n");
}

TEST_F(Batch, ImportBuildsAndSavesAMapTitledAfterTheFile) {
  writeFile(path("notes.md"), "# Reading\n- first\n  body text\n- second\n");
  Outcome r = runProgram({"--import", path("notes.md"), path("out.vkmap")});
  EXPECT_EQ(r.status, 0) << r;
  // The heading and two bullets give 3 nodes joined by 2 links; the map title comes from the
  // file's stem, not from the heading.
  EXPECT_EQ(r.out, "3 nodes, 2 links -> " + path("out.vkmap") + "\n");
  Map m;
  std::string err;
  ASSERT_TRUE(m.load(path("out.vkmap"), err)) << err;
  EXPECT_EQ(m.title, "notes");
  EXPECT_EQ(m.find(2)->body, "body text");
  // unzip's own integrity test, so the archive is checked by a reader outside the program.
  EXPECT_EQ(std::system(("unzip -tqq " + path("out.vkmap")).c_str()), 0);
}

TEST_F(Batch, ImportFailures) {
  writeFile(path("prose.md"), "no items here\n");
  fs::create_directory(path("folder.md"));
  struct {
    std::string outline;
    std::string err;
  } cases[] = {{path("none.md"), "cannot read " + path("none.md")},
               {path("folder.md"), "cannot read " + path("folder.md")},
               {path("prose.md"), "no bullets or headings found"}};
  // Each failure leaves no output file behind, not even an empty or partial one.
  for (const auto& c : cases) {
    Outcome r = runProgram({"--import", c.outline, path("out.vkmap")});
    EXPECT_EQ(r.status, 1) << r;
    EXPECT_EQ(r.err, c.err + "\n");
    EXPECT_FALSE(fs::exists(path("out.vkmap")));
  }
  writeFile(path("ok.md"), "- a\n");
  // A missing parent folder is a write failure and is not created.
  Outcome r = runProgram({"--import", path("ok.md"), path("no/such/folder/out.vkmap")});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, "cannot write " + path("no/such/folder/out.vkmap") + "\n");
}

// The largest real PDF under /usr/share/doc, or an empty one made by qpdf.
std::string aRealPdf(const std::string& dir) {
  std::error_code ec;
  std::string best;
  std::uintmax_t size = 0;
  // The error_code overloads keep an unreadable folder from throwing; the first error ends the
  // walk with whatever was found so far.
  for (auto it = fs::recursive_directory_iterator("/usr/share/doc", ec); !ec && it != fs::end(it); it.increment(ec)) {
    if (it->path().extension() == ".pdf" && it->is_regular_file(ec) && it->file_size(ec) > size)
      best = it->path(), size = it->file_size(ec);
  }
  if (!best.empty()) return best;
  std::string made = dir + "/empty.pdf";
  EXPECT_EQ(std::system(("qpdf --empty " + made).c_str()), 0);
  return made;
}

TEST_F(Batch, AttachedDocumentsComeBackByteForByte) {
  std::string map = planMap();
  // 3 << 20 is 3145728, the size the attach message must print.
  writeFile(path("random.bin"), randomBytes(3 << 20, 7));
  std::string pdf = aRealPdf(dir_);
  Outcome r = runProgram({"--attach", map, "2", path("random.bin")});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "embedded random.bin (3145728 bytes) on node 2\n");
  r = runProgram({"--attach", map, "2", pdf});
  EXPECT_EQ(r.status, 0) << r;
  r = runProgram({"--attach", map, "3", path("random.bin")});
  // The name random.bin is already taken in the archive, so the second copy gets " (2)" before its
  // extension; the map then holds four documents, brief.pdf included.
  EXPECT_EQ(r.out, "embedded random (2).bin (3145728 bytes) on node 3\n");
  EXPECT_EQ(std::system(("unzip -tqq " + map).c_str()), 0);

  r = runProgram({"--extract", map, path("out")});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "4 documents written to " + path("out") + "\n");
  EXPECT_EQ(readFile(path("out/random.bin")), readFile(path("random.bin")));
  EXPECT_EQ(readFile(path("out/random (2).bin")), readFile(path("random.bin")));
  EXPECT_EQ(readFile(path("out/") + fs::path(pdf).filename().string()), readFile(pdf));
  EXPECT_EQ(readFile(path("out/brief.pdf")), "%PDF-1.4 brief");

  Map m;
  std::string err;
  ASSERT_TRUE(m.load(map, err)) << err;
  EXPECT_EQ(m.find(2)->docs.size(), 2u);
  EXPECT_GT(m.find(2)->h, 46);  // re-estimated with the document footer
}

TEST_F(Batch, AttachRefusesIdsThatNameNoNode) {
  std::string map = planMap();
  std::string before = readFile(map);
  writeFile(path("doc.txt"), "doc");
  // Each string must be refused whole, never read as a prefix or wrapped: "1O" ends in a letter, "
  // 1" has a space, 4294967297 is 2^32 + 1 and would become 1 if cut to 32 bits, and 0 and 99 name
  // no node of the three.
  for (std::string id : {"1O", "-1", "4294967297", "99", "", " 1", "0"}) {
    Outcome r = runProgram({"--attach", map, id, path("doc.txt")});
    EXPECT_EQ(r.status, 1) << id << r;
    EXPECT_EQ(r.err, "no node " + id + " in " + map + "\n");
  }
  fs::create_directory(path("folder"));
  Outcome r = runProgram({"--attach", map, "1", path("folder")});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, "cannot read " + path("folder") + "\n");
  // None of the refused runs may have rewritten the map.
  EXPECT_EQ(readFile(map), before);
}

TEST_F(Batch, ExtractChecksItsFolderAfterLoading) {
  Outcome r = runProgram({"--extract", path("missing.vkmap")});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, "cannot read " + path("missing.vkmap") + "\n");
  r = runProgram({"--extract", planMap()});
  // A missing folder is a usage error with status 2, but it is only checked once the map has
  // loaded; the missing map above still gives 1.
  EXPECT_EQ(r.status, 2) << r;
  EXPECT_EQ(r.err, "missing a directory\n");
  writeFile(path("file"), "x");
  r = runProgram({"--extract", planMap(), path("file/sub")});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, "cannot write " + path("file/sub") + "\n");
  // The count line is printed even when the folder cannot be made.
  EXPECT_EQ(r.out, "0 documents written to " + path("file/sub") + "\n");
}

TEST_F(Batch, ExtractReportsDocumentsItCannotWrite) {
  std::string map = planMap();
  // A non-empty folder in the document's place cannot be replaced, so that one write fails and the
  // run ends with status 1.
  fs::create_directories(path("out/brief.pdf/inside"));  // a folder where the document goes
  Outcome r = runProgram({"--extract", map, path("out")});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.err, "cannot write " + path("out/brief.pdf") + "\n");
  EXPECT_EQ(r.out, "0 documents written to " + path("out") + "\n");
}

TEST_F(Batch, ExtractWritesOnlyInsideItsFolderWhateverTheNames) {
  python(R"(
import sys, zipfile
d = sys.argv[1]
with zipfile.ZipFile(d + "/hostile.vkmap", "w") as z:
    z.writestr("map", "velku mapper 1\nnode 1\n")
    for name in ["docs/../../escape.txt", "docs/..", "docs/.", "docs/...", "docs/a/../../b.txt",
                 "docs//etc/passwd", "docs/\\\\..\\\\up.txt", "docs/ok.txt"]:
        z.writestr(name, name)
)");
  fs::create_directory(path("out"));
  Outcome r = runProgram({"--extract", path("hostile.vkmap"), path("out")});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "8 documents written to " + path("out") + "\n");
  std::size_t inside = 0;
  // Walks the whole test folder, so any file written outside out, or in a subfolder of out, is
  // caught.
  for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
    std::string p = entry.path().string();
    if (p.starts_with(path("out/"))) {
      ++inside;
      EXPECT_EQ(entry.path().parent_path(), fs::path(path("out"))) << p;
    } else {
      EXPECT_TRUE(p == path("hostile.vkmap") || p == path("make.py") || p == path("out")) << "written outside: " << p;
    }
  }
  // "..", "." and "..." all clean to "document": each gets a name of its own.
  EXPECT_EQ(inside, 8u);
  // "docs/..", "docs/." and "docs/..." come in that order, so the third to clean to "document"
  // gets " (3)".
  EXPECT_EQ(readFile(path("out/document (3)")), "docs/...");
  EXPECT_EQ(readFile(path("out/ok.txt")), "docs/ok.txt");
}

}  // namespace
}  // namespace velku
