// The editor with maps whose documents are damaged or can no longer be read:
// it says so on open, and a save that cannot read some documents offers a
// way to keep the rest of the work.
#include <string>
#include <vector>

#include "app_fixture.h"

namespace velku {
namespace {

class FilesDamage : public test::AppFixture {
 protected:
  // A map with a large document (left in the file when opened) and two
  // small ones; returns the path and the large document's bytes.
  std::string saveMap(const std::string& name, std::string& paper) {
    Map m;
    const NodeId a = m.add(0, 0, "First", 208);
    paper = test::randomBytes(200000, 3);
    m.attach(a, "paper.pdf", paper);
    m.attach(a, "notes.txt", "some notes");
    m.attach(a, "fine.txt", "fine");
    std::string err;
    EXPECT_TRUE(m.save(dir + "/" + name, err)) << err;
    return dir + "/" + name;
  }
  // Overwrites bytes of the file where they are, as another program would.
  static void patch(const std::string& file, const std::string& find, const std::string& with) {
    std::string bytes = test::readFile(file);
    const std::size_t at = bytes.find(find);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, with.size(), with);
    FILE* f = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
};

TEST_F(FilesDamage, OpeningSaysHowManyDocumentsDoNotMatchTheirChecksum) {
  std::string paper;
  const std::string file = saveMap("d.vkmap", paper);
  patch(file, "some notes", "S");
  app->doOpen(file);
  EXPECT_EQ(app->flash, "1 document does not match its checksum");
  patch(file, paper.substr(0, 64), "#");
  app->doOpen(file);
  EXPECT_EQ(app->flash, "2 documents do not match their checksum");
  ASSERT_TRUE(app->map.doc("paper.pdf")->damagedCrc);
  EXPECT_FALSE(app->map.doc("fine.txt")->damagedCrc);

  // The docs menu's "damaged documents" lists them with their node; Return
  // goes to it.
  app->exCommand("damaged");
  ASSERT_TRUE(app->papers.open);
  EXPECT_EQ(app->papers.heading, "2 documents do not match their checksum");
  ASSERT_EQ(app->papers.rows.size(), 2u);
  EXPECT_EQ(app->papers.rows[0].note, "paper.pdf: does not match its checksum");
  EXPECT_EQ(app->papers.rows[1].note, "notes.txt: does not match its checksum");
  EXPECT_EQ(app->papers.rows[1].title, "First");
  app->grepChoose(false);
  EXPECT_FALSE(app->papers.open);
  EXPECT_EQ(app->selection, std::vector<NodeId>{app->map.nodes[0].id});

  app->doOpen(saveMap("whole.vkmap", paper));
  app->exCommand("damaged");
  EXPECT_FALSE(app->papers.open);
  EXPECT_EQ(app->flash, "every document matches its checksum");
}

// Another program rewrote the map in place while a document was still in
// the file: the save names it and, asked, saves the rest to another file.
TEST_F(FilesDamage, ASaveThatCannotReadDocumentsOffersToSaveWithoutThem) {
  std::string paper;
  const std::string file = saveMap("m.vkmap", paper);
  ASSERT_TRUE(app->doOpen(file));
  patch(file, paper.substr(0, 64), "changed behind our back");
  app->boxAnswers = {1};  // keep editing
  EXPECT_FALSE(app->doSave(dir + "/other.vkmap"));
  EXPECT_EQ(app->flash, "cannot read paper.pdf -- the map file changed since it was opened");
  EXPECT_TRUE(app->boxAnswers.empty());

  app->onFileChosen("savewithout", file);
  EXPECT_EQ(app->flash, "choose another file: m.vkmap changed since it was opened");
  app->onFileChosen("savewithout", dir + "/other.vkmap");
  EXPECT_EQ(app->flash, "saved other.vkmap without paper.pdf");
  Map back;
  std::string err;
  ASSERT_TRUE(back.load(dir + "/other.vkmap", err)) << err;
  ASSERT_EQ(back.docs.size(), 2u);
  EXPECT_EQ(back.docs[0].name, "notes.txt");
  EXPECT_EQ(back.nodes[0].docs, (std::vector<std::string>{"notes.txt", "fine.txt"}));
  EXPECT_EQ(app->path, dir + "/other.vkmap");
  EXPECT_TRUE(app->doSave(dir + "/other.vkmap"));
}

}  // namespace
}  // namespace velku
