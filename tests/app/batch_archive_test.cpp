// The batch modes on archives that are large, damaged or odd: more than
// 65,535 documents, members whose CRC does not match, names that clean to
// one file name, and maps that do not load at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "map/map.h"
#include "run_program.h"
#include "shot_picture.h"
#include "zip/zip.h"

namespace velku {
namespace {

namespace fs = std::filesystem;
using test::Outcome;
using test::quote;
using test::readFile;
using test::runProgram;
using test::writeFile;

class BatchArchive : public testing::Test {
 protected:
  std::string path(const std::string& name) const { return tmp_.file(name); }

  void python(const std::string& script, const std::string& arg) {
    writeFile(path("make.py"), script);
    ASSERT_EQ(std::system(("python3 " + quote(path("make.py")) + " " + quote(arg)).c_str()), 0);
  }

  // A map whose document notes.txt (small, read at once) and paper.pdf
  // (large, left in the file) are damaged after the save.
  std::string damagedMap(const std::string& name, std::string& paper) {
    Map m;
    const NodeId a = m.add(0, 0, "First", 208);
    paper = test::randomBytes(300000, 7);
    m.attach(a, "paper.pdf", paper);
    m.attach(a, "notes.txt", "some notes");
    m.attach(a, "fine.txt", "unharmed");
    std::string err;
    EXPECT_TRUE(m.save(path(name), err)) << err;
    std::string bytes = readFile(path(name));
    bytes[bytes.find(paper) + 1000] ^= 0x55;
    bytes[bytes.find("some notes")] = 'S';
    writeFile(path(name), bytes);
    return path(name);
  }

  test::TempDir tmp_;
};

// More than 65,535 documents (the archive Python writes, with its ZIP64 end
// record): every mode sees all of them, and --attach writes them all back.
TEST_F(BatchArchive, EveryDocumentOfAZip64MapSurvivesAttach) {
  python(
      "import sys, zipfile\n"
      "n = 65600\n"
      "text = 'velku mapper 1\\nnode 1\\n  title First\\n' + ''.join('  doc d%d.txt\\n' % i for i in range(n))\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    z.writestr('map', text)\n"
      "    for i in range(n): z.writestr('docs/d%d.txt' % i, str(i))\n",
      path("big.vkmap"));
  Outcome r = runProgram({"--check", path("big.vkmap")});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out.substr(0, r.out.find(" bytes")), "ok  1 nodes, 0 links, 65600 docs, 316890");
  writeFile(path("extra.txt"), "one more");
  r = runProgram({"--attach", path("big.vkmap"), "1", path("extra.txt")});
  ASSERT_EQ(r.status, 0) << r;
  EXPECT_EQ(test::run("unzip -tq " + quote(path("big.vkmap")) + " > /dev/null"), 0);
  std::string out;
  ASSERT_EQ(test::run("python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                      "assert z.testzip() is None; print(len(z.namelist()), z.read(\"docs/d65599.txt\").decode())' " +
                          quote(path("big.vkmap")),
                      out),
            0);
  EXPECT_EQ(out, "65602 65599\n");
  r = runProgram({"--check", path("big.vkmap")});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out.substr(0, r.out.find(" bytes")), "ok  1 nodes, 0 links, 65601 docs, 316898");
}

// Damage stays visible: --check warns, --extract writes what it can, names
// each damaged document and fails, and a load-then-save keeps the CRC the
// members were read with, so outside tools still flag them.
TEST_F(BatchArchive, DamagedDocumentsStayVisible) {
  std::string paper;
  const std::string m = damagedMap("d.vkmap", paper);
  Outcome r = runProgram({"--check", m});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.err, "warning: docs/paper.pdf does not match its CRC\nwarning: docs/notes.txt does not match its CRC\n");

  r = runProgram({"--extract", m, path("out")});
  EXPECT_EQ(r.status, 1) << r;
  EXPECT_EQ(r.out, "3 documents written to " + path("out") + "\n");
  EXPECT_EQ(r.err, "docs/paper.pdf does not match its CRC\ndocs/notes.txt does not match its CRC\n");
  EXPECT_EQ(readFile(path("out/notes.txt")), "Some notes");
  EXPECT_EQ(readFile(path("out/fine.txt")), "unharmed");

  writeFile(path("more.txt"), "more");
  r = runProgram({"--attach", m, "1", path("more.txt")});
  ASSERT_EQ(r.status, 0) << r;
  std::string out;
  EXPECT_EQ(test::run("python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).testzip())' " + quote(m), out),
            0);
  EXPECT_EQ(out, "docs/paper.pdf\n");  // the first bad member
  EXPECT_NE(test::run("unzip -tq " + quote(m) + " > /dev/null 2>&1"), 0);
  r = runProgram({"--check", m});
  EXPECT_EQ(r.err, "warning: docs/paper.pdf does not match its CRC\nwarning: docs/notes.txt does not match its CRC\n");
}

// Names that clean to one file name stay apart: each document is written
// under a name of its own, and a save keeps the names unique.
TEST_F(BatchArchive, NamesThatCleanAlikeStayApart) {
  const std::string stem(125, 'n');
  python(
      "import sys, zipfile\n"
      "names = ['a:b.txt', 'a_b.txt', '.hidden', 'hidden', '" + stem + "1.pdf', '" + stem + "2.pdf']\n"
      "text = 'velku mapper 1\\nnode 1\\n' + ''.join('  doc %s\\n' % n for n in names)\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    z.writestr('map', text)\n"
      "    for i, n in enumerate(names): z.writestr('docs/' + n, str(i))\n",
      path("n.vkmap"));
  Outcome r = runProgram({"--extract", path("n.vkmap"), path("out")});
  EXPECT_EQ(r.status, 0) << r;
  EXPECT_EQ(r.out, "6 documents written to " + path("out") + "\n");
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(path("out"))) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  const std::string cut = stem.substr(0, 116) + ".pdf", second = stem.substr(0, 112) + " (2).pdf";
  EXPECT_EQ(files, (std::vector<std::string>{"a_b (2).txt", "a_b.txt", "hidden", "hidden (2)", second, cut}));
  EXPECT_EQ(readFile(path("out/a_b (2).txt")), "1");
  EXPECT_EQ(readFile(path("out/" + second)), "5");

  writeFile(path("x.txt"), "x");
  ASSERT_EQ(runProgram({"--attach", path("n.vkmap"), "1", path("x.txt")}).status, 0);
  std::vector<zip::Entry> members;
  std::string err;
  ASSERT_TRUE(zip::read(path("n.vkmap"), members, err)) << err;
  std::set<std::string> unique;
  for (const zip::Entry& e : members) EXPECT_TRUE(unique.insert(e.name).second) << e.name;
}

// --shot of a map that does not load reports why and writes no picture.
TEST_F(BatchArchive, ShotOfAMapThatDoesNotLoadFails) {
  test::Home home;
  writeFile(path("text.vkmap"), "not an archive\n");
  const struct {
    std::string map, message;
  } cases[] = {
      {path("missing.vkmap"), "cannot read " + path("missing.vkmap") + "\n"},
      {path("text.vkmap"), path("text.vkmap") + " is not a zip archive\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.map);
    Outcome r = runProgram({"--shot", path("s.png"), c.map}, home.dir, home.env());
    EXPECT_EQ(r.status, 1) << r;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.ends_with(c.message)) << r.err;
    EXPECT_FALSE(fs::exists(path("s.png")));
  }
}

}  // namespace
}  // namespace velku
