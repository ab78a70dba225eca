#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "files/crc32.h"
#include "map/map.h"
#include "maps.h"
#include "zip/zip.h"

namespace velku {
namespace {

namespace fs = std::filesystem;

class Archive : public testing::Test {
 protected:
  void SetUp() override {
    std::string base = std::string(VELKU_BINARY_DIR) + "/archive-test-XXXXXX";
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    dir_ = base;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string at(const std::string& name) const { return (dir_ / name).string(); }

  // An archive made by Python's zipfile from (name, bytes) pairs.
  std::string pythonArchive(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string script = "import zipfile\nwith zipfile.ZipFile('" + at("py.vkmap") + "', 'w') as z:\n";
    for (const auto& [name, bytes] : members) {
      std::string hex;
      for (unsigned char c : bytes) hex += "0123456789abcdef"[c >> 4], hex += "0123456789abcdef"[c & 15];
      script += "    z.writestr('" + name + "', bytes.fromhex('" + hex + "'), zipfile.ZIP_DEFLATED)\n";
    }
    std::ofstream(at("make.py")) << script;
    EXPECT_EQ(std::system(("python3 '" + at("make.py") + "'").c_str()), 0);
    return at("py.vkmap");
  }

  fs::path dir_;
};

// Two nodes joined by a link, a view, and documents on the first node.
Map sample() {
  Map m;
  m.title = "Reading list";
  m.viewX = -120;
  m.viewY = 35.5f;
  m.zoom = 1.25f;
  const NodeId a = m.add(0, 0, "Sources", 208);
  const NodeId b = m.add(260, 0, "Later", 208);
  EXPECT_TRUE(m.connect(a, b, "then"));
  std::string binary(200000, '\0');
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = char((i * 7919) >> 3);
  m.attach(a, "paper.pdf", binary);
  m.attach(a, "notes.txt", "line\r\nline\n");
  m.attach(b, "empty", "");
  return m;
}

std::vector<zip::Entry> membersOf(const std::string& path) {
  std::vector<zip::Entry> entries;
  std::string err;
  EXPECT_TRUE(zip::read(path, entries, err)) << err;
  return entries;
}

TEST_F(Archive, SaveAndLoadRoundTrip) {
  Map m = sample();
  std::string err;
  ASSERT_TRUE(m.save(at("a.vkmap"), err)) << err;
  EXPECT_FALSE(m.dirty);
  Map back;
  back.add(1, 1, "to be replaced", 100);
  ASSERT_TRUE(back.load(at("a.vkmap"), err)) << err;
  EXPECT_FALSE(back.dirty);
  test::expectSameMap(back, m);
  EXPECT_EQ(back.docs, m.docs);
  ASSERT_TRUE(back.save(at("b.vkmap"), err)) << err;
  std::ifstream a(at("a.vkmap"), std::ios::binary), b(at("b.vkmap"), std::ios::binary);
  std::stringstream sa, sb;
  sa << a.rdbuf();
  sb << b.rdbuf();
  EXPECT_EQ(sa.str(), sb.str());
}

TEST_F(Archive, WritesTheMapFirstThenEveryDocumentInStoreOrder) {
  Map m = sample();
  m.docs.push_back(Doc{"notes.txt", "a second one of the same name"});
  m.docs.push_back(Doc{"orphan.bin", "no node names it"});
  std::string err;
  ASSERT_TRUE(m.save(at("a.vkmap"), err)) << err;
  const auto members = membersOf(at("a.vkmap"));
  std::vector<std::string> names;
  for (const auto& e : members) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"map", "docs/paper.pdf", "docs/notes.txt", "docs/empty",
                                             "docs/notes.txt", "docs/orphan.bin"}));
  EXPECT_EQ(members[0].data, m.serialize());
  // Read back, the second document of one name gets a name of its own.
  Map back;
  ASSERT_TRUE(back.load(at("a.vkmap"), err)) << err;
  m.docs[3].name = "notes (2).txt";
  EXPECT_EQ(back.docs, m.docs);
}

TEST_F(Archive, MapWithoutDocumentsHasTheSingleMemberMap) {
  Map m;
  m.add(0, 0, "alone", 208);
  std::string err;
  ASSERT_TRUE(m.save(at("a.vkmap"), err)) << err;
  const auto members = membersOf(at("a.vkmap"));
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].name, "map");
}

// Python's zipfile writes deflated members, a "docs/" folder member, a
// nested document, a stray member, and two "map" members (the last counts).
TEST_F(Archive, LoadsArchivesOfOtherTools) {
  const std::string text =
      "velku mapper 1\nnext 3\n\nnode 1\n  title Kept\n  doc a.txt\n  doc gone.pdf\n  doc sub_b.txt\n";
  const std::string path = pythonArchive({{"map", "velku mapper 1\nnode 7\n  title Stale\n"},
                                          {"docs/", ""},
                                          {"docs/a.txt", "alpha"},
                                          {"docs/sub/b.txt", "beta"},
                                          {"docs/unnamed.bin", "kept anyway"},
                                          {"readme.txt", "ignored"},
                                          {"map", text}});
  Map m;
  std::string err;
  ASSERT_TRUE(m.load(path, err)) << err;
  ASSERT_EQ(m.nodes.size(), 1u);
  EXPECT_EQ(m.nodes[0].title, "Kept");
  EXPECT_EQ(m.nodes[0].docs, (std::vector<std::string>{"a.txt", "sub_b.txt"}));
  EXPECT_EQ(m.docs, (std::vector<Doc>{{"a.txt", "alpha"}, {"sub_b.txt", "beta"}, {"unnamed.bin", "kept anyway"}}));
  EXPECT_FALSE(m.dirty);
}

TEST_F(Archive, LoadFailuresLeaveTheirMessages) {
  Map m;
  std::string err;
  EXPECT_FALSE(m.load(pythonArchive({{"docs/a.txt", "alpha"}}), err));
  EXPECT_EQ(err, "no map inside " + at("py.vkmap"));
  EXPECT_FALSE(m.load(pythonArchive({{"map", "not a map"}}), err));
  EXPECT_EQ(err, "not a velku map");
  EXPECT_FALSE(m.load(at("missing.vkmap"), err));
  EXPECT_EQ(err, "cannot read " + at("missing.vkmap"));
}

TEST_F(Archive, AFailedLoadBeforeParsingLeavesTheMapAlone) {
  Map m = sample();
  const Map before = m;
  std::string err;
  EXPECT_FALSE(m.load(pythonArchive({{"docs/a.txt", "alpha"}}), err));
  EXPECT_EQ(m.nodes, before.nodes);
  EXPECT_EQ(m.docs, before.docs);
}

TEST_F(Archive, AFailedSaveKeepsTheOldFileAndTheDirtyFlag) {
  Map m = sample();
  std::string err;
  ASSERT_TRUE(m.save(at("a.vkmap"), err)) << err;
  fs::permissions(at("a.vkmap"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  m.add(5, 5, "unsaved", 208);
  EXPECT_FALSE(m.save(at("a.vkmap"), err));
  EXPECT_EQ(err, "cannot write " + at("a.vkmap"));
  EXPECT_TRUE(m.dirty);
  Map back;
  ASSERT_TRUE(back.load(at("a.vkmap"), err)) << err;
  EXPECT_EQ(back.nodes.size(), 2u);
}

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes bytes over the file's own content at off, through its inode.
void overwriteInPlace(const std::string& path, std::size_t off, const std::string& bytes) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  f.seekp(std::streamoff(off));
  f.write(bytes.data(), std::streamsize(bytes.size()));
}

// The large document of sample(): its bytes are left in the file at load
// and read when first needed.
const Doc& paperOf(const Map& m) { return *m.doc("paper.pdf"); }

TEST_F(Archive, DocumentsLeftInTheFileNeverGiveWrongBytes) {
  const Map original = sample();
  const std::string paper(paperOf(original).bytes.view());
  struct Case {
    const char* what;
    std::function<void(const std::string& path, std::size_t paperAt)> change;
    bool readable;
    const char* reason;  // added to the message when not readable
  };
  const Case cases[] = {
      {"replaced by rename",
       [&](const std::string& path, std::size_t) {
         Map other = sample();
         other.docs[0].bytes = std::string(paper.size(), 'x');
         std::string err;
         ASSERT_TRUE(other.save(path + ".new", err)) << err;
         fs::rename(path + ".new", path);
       },
       true, ""},
      {"rewritten in place with the same bytes",
       [&](const std::string& path, std::size_t at) { overwriteInPlace(path, at, paper); }, true, ""},
      {"changed in place", [&](const std::string& path, std::size_t at) { overwriteInPlace(path, at + 100, "zz"); },
       false, ": the file changed since it was opened"},
      {"cut short", [&](const std::string& path, std::size_t at) { fs::resize_file(path, at + 10); }, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Map m = original;
    std::string err;
    ASSERT_TRUE(m.save(at("a.vkmap"), err)) << err;
    const std::size_t paperAt = fileBytes(at("a.vkmap")).find(paper);
    ASSERT_NE(paperAt, std::string::npos);
    Map back;
    ASSERT_TRUE(back.load(at("a.vkmap"), err)) << err;
    c.change(at("a.vkmap"), paperAt);
    EXPECT_EQ(paperOf(back).bytes.size(), paper.size());
    fs::remove(at("b.vkmap"));
    if (c.readable) {
      EXPECT_TRUE(paperOf(back).bytes.fetch(err)) << err;
      EXPECT_EQ(paperOf(back).bytes.view(), paper);
      ASSERT_TRUE(back.save(at("b.vkmap"), err)) << err;
      Map again;
      ASSERT_TRUE(again.load(at("b.vkmap"), err)) << err;
      EXPECT_EQ(again.docs, original.docs);
    } else {
      EXPECT_FALSE(paperOf(back).bytes.fetch(err));
      EXPECT_EQ(err, "cannot read docs/paper.pdf from " + at("a.vkmap") + c.reason);
      EXPECT_EQ(paperOf(back).bytes.view(), "");
      EXPECT_FALSE(back.save(at("b.vkmap"), err));
      EXPECT_FALSE(fs::exists(at("b.vkmap")));
      back.dirty = true;
      EXPECT_FALSE(back.save(at("a.vkmap"), err));
      EXPECT_TRUE(back.dirty);
    }
  }
}

// A map with hard links is saved in place; documents that only an earlier
// copy of the store still holds (as undo does) are read before their bytes
// are overwritten.
TEST_F(Archive, ASaveInPlaceFirstReadsWhatCopiesOfTheStoreStillNeed) {
  Map m = sample();
  const std::string paper(paperOf(m).bytes.view());
  std::string err;
  ASSERT_TRUE(m.save(at("a.vkmap"), err)) << err;
  fs::create_hard_link(at("a.vkmap"), at("link.vkmap"));
  Map back;
  ASSERT_TRUE(back.load(at("a.vkmap"), err)) << err;
  const std::vector<Doc> held = back.docs;
  back.docs.erase(back.docs.begin());
  back.docs.push_back(Doc{"filler", std::string(paper.size() + 5000, 'f')});
  ASSERT_TRUE(back.save(at("a.vkmap"), err)) << err;
  EXPECT_EQ(fs::hard_link_count(at("a.vkmap")), 2u);
  ASSERT_EQ(held[0].name, "paper.pdf");
  EXPECT_TRUE(held[0].bytes.fetch(err)) << err;
  EXPECT_EQ(held[0].bytes.view(), paper);
}

// A member already damaged when the map was opened loads as it is, and the
// report names it, whether it was read at once or left in the file.
TEST_F(Archive, DamagedMembersLoadAsTheyAreAndAreReported) {
  Map m = sample();
  std::string err;
  ASSERT_TRUE(m.save(at("a.vkmap"), err)) << err;
  const std::string bytes = fileBytes(at("a.vkmap"));
  const std::string paper(paperOf(m).bytes.view());
  const std::size_t paperAt = bytes.find(paper), notesAt = bytes.find("line\r\nline\n");
  overwriteInPlace(at("a.vkmap"), paperAt + 7, "#");
  overwriteInPlace(at("a.vkmap"), notesAt, "L");
  Map back;
  LoadReport report;
  ASSERT_TRUE(back.load(at("a.vkmap"), err, &report)) << err;
  EXPECT_EQ(report.badCrc, (std::vector<std::string>{"docs/paper.pdf", "docs/notes.txt"}));
  std::string damaged = paper;
  damaged[7] = '#';
  EXPECT_EQ(paperOf(back).bytes.view(), damaged);
  EXPECT_EQ(back.doc("notes.txt")->bytes.view(), "Line\r\nline\n");

  // Saved again, each keeps the CRC it was read with: the damage stays
  // where every tool sees it, and the copy reports the same members.
  EXPECT_EQ(paperOf(back).damagedCrc, crc32(paper.data(), paper.size()));
  EXPECT_EQ(back.doc("empty")->damagedCrc, std::nullopt);
  back.title = "changed";
  ASSERT_TRUE(back.save(at("b.vkmap"), err)) << err;
  Map again;
  ASSERT_TRUE(again.load(at("b.vkmap"), err, &report)) << err;
  EXPECT_EQ(report.badCrc, (std::vector<std::string>{"docs/paper.pdf", "docs/notes.txt"}));
  EXPECT_EQ(paperOf(again).bytes.view(), damaged);
  EXPECT_NE(std::system(("unzip -tq '" + at("b.vkmap") + "' > /dev/null 2>&1").c_str()), 0);
}

// A document left in the file is checked at open and again when it is read:
// a change in between is refused even where time stamps cannot show it
// (here the same bytes are damaged from the start, so only the CRC found
// at open can tell the damage that was there from a later change).
TEST_F(Archive, ADocumentLeftInTheFileMustReadAsItWasAtOpen) {
  Map m = sample();
  std::string err;
  ASSERT_TRUE(m.save(at("a.vkmap"), err)) << err;
  const std::string paper(paperOf(m).bytes.view());
  const std::size_t paperAt = fileBytes(at("a.vkmap")).find(paper);
  overwriteInPlace(at("a.vkmap"), paperAt + 7, "#");
  Map back;
  ASSERT_TRUE(back.load(at("a.vkmap"), err)) << err;
  overwriteInPlace(at("a.vkmap"), paperAt + 9, "%");
  EXPECT_FALSE(paperOf(back).bytes.fetch(err));
  EXPECT_EQ(err, "cannot read docs/paper.pdf from " + at("a.vkmap") + ": the file changed since it was opened");
}

// On ext4 with 128-byte inodes time stamps count whole seconds, so a change
// in place within the second leaves size, mtime and ctime as they were:
// the CRC alone shows it. Needs root to mount the file system; skipped
// otherwise.
TEST_F(Archive, AChangeWithinTheSecondOnCoarseTimeStampsIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a file system";
  const std::string image = at("e4.img"), mnt = at("mnt");
  fs::create_directory(mnt);
  const bool mounted = std::system(("truncate -s 8M '" + image + "' && mkfs.ext4 -q -F -I 128 '" + image +
                                    "' >/dev/null 2>&1 && mount -o loop '" + image + "' '" + mnt + "' 2>/dev/null")
                                       .c_str()) == 0;
  if (!mounted) GTEST_SKIP() << "cannot mount a loop file system here";
  struct Unmount {
    std::string dir;
    ~Unmount() { (void)std::system(("umount '" + dir + "'").c_str()); }
  } unmount{mnt};
  Map m = sample();
  const std::string map = mnt + "/a.vkmap", paper(paperOf(m).bytes.view());
  std::string err;
  ASSERT_TRUE(m.save(map, err)) << err;
  const std::size_t paperAt = fileBytes(map).find(paper);
  for (int attempt = 0; attempt < 5; ++attempt) {
    Map back;
    ASSERT_TRUE(back.load(map, err)) << err;
    struct stat before {}, after {};
    ASSERT_EQ(stat(map.c_str(), &before), 0);
    std::string changed = paper;
    changed[attempt] ^= 1;
    overwriteInPlace(map, paperAt, changed);
    ASSERT_EQ(stat(map.c_str(), &after), 0);
    EXPECT_FALSE(paperOf(back).bytes.fetch(err));
    EXPECT_FALSE(back.save(at("b.vkmap"), err));
    overwriteInPlace(map, paperAt, paper);
    if (before.st_mtim.tv_sec == after.st_mtim.tv_sec && before.st_ctim.tv_sec == after.st_ctim.tv_sec) {
      EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);  // the stamps could not tell
      return;
    }
  }
  ADD_FAILURE() << "every change crossed a second";
}

// Member names that clean to one document name get numbers as attach gives
// them, and every node keeps the document its map named; long names keep
// their extension and whole characters.
TEST_F(Archive, DocumentNamesAreUniqueAfterLoading) {
  const std::string stem(115, 'x');
  const std::string longA = stem + "\xC3\xA9" + "aaaaaaaa.pdf", longB = stem + "\xC3\xA9" + "bbbbbbbb.pdf";
  const std::string text = "velku mapper 1\nnode 1\n  doc a:b.txt\n  doc .hidden\n  doc " + longA +
                           "\nnode 2\n  doc a_b.txt\n  doc hidden\n  doc " + longB + "\n";
  const std::string path =
      pythonArchive({{"map", text}, {"docs/a:b.txt", "colon"}, {"docs/a_b.txt", "underscore"}, {"docs/.hidden", "dot"},
                     {"docs/hidden", "plain"}, {"docs/" + longA, "A"}, {"docs/" + longB, "B"}});
  Map m;
  std::string err;
  ASSERT_TRUE(m.load(path, err)) << err;
  const std::string cut = stem + ".pdf";  // the é does not fit whole beside the extension
  const std::string second = stem.substr(0, 112) + " (2).pdf";
  std::vector<std::string> names;
  for (const Doc& d : m.docs) names.push_back(d.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a_b.txt", "a_b (2).txt", "hidden", "hidden (2)", cut, second}));
  EXPECT_EQ(m.find(1)->docs, (std::vector<std::string>{"a_b.txt", "hidden", cut}));
  EXPECT_EQ(m.find(2)->docs, (std::vector<std::string>{"a_b (2).txt", "hidden (2)", second}));
  EXPECT_EQ(m.doc("a_b (2).txt")->bytes.view(), "underscore");
  EXPECT_EQ(m.doc(second)->bytes.view(), "B");

  // Saved and read back, nothing changes.
  ASSERT_TRUE(m.save(at("b.vkmap"), err)) << err;
  Map back;
  ASSERT_TRUE(back.load(at("b.vkmap"), err)) << err;
  EXPECT_EQ(back.docs, m.docs);
  test::expectSameMap(back, m);
}

TEST_F(Archive, ReadTextFileTellsWhetherItCouldRead) {
  std::ofstream(at("t"), std::ios::binary) << std::string("a\r\nb\0c", 6);
  std::ofstream(at("empty"), std::ios::binary);
  bool ok = false;
  EXPECT_EQ(readTextFile(at("t"), ok), std::string("a\r\nb\0c", 6));
  EXPECT_TRUE(ok);
  EXPECT_EQ(readTextFile(at("empty"), ok), "");
  EXPECT_TRUE(ok);
  EXPECT_EQ(readTextFile(at("missing"), ok), "");
  EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace velku
