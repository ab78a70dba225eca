// Searching inside the documents and reading one in place with real keys
// under Xvfb; the map saved afterwards shows where the keys went.
#include "map/map.h"
#include "papers_pdfs.h"
#include "xvfb_fixture.h"

namespace velku {
namespace {

class WindowPapers : public test::UnderXvfb {};

TEST_F(WindowPapers, GrepReturnPreviewPageDownEscape) {
  test::MadePdfs pdfs;
  Map m;
  m.title = "Papers";
  const NodeId root = m.add(100, 100, "Root", 208);
  const NodeId notes = m.add(400, 60, "Notes", 208);
  const NodeId paper = m.add(400, 160, "Paper", 208);
  ASSERT_TRUE(m.connect(root, notes, ""));
  ASSERT_TRUE(m.connect(root, paper, ""));
  m.find(root)->collapsed = true;
  (void)m.attach(notes, "notes.md", "the *bravoword* of the notes\n");
  (void)m.attach(paper, "pages.pdf", test::readFile(pdfs.text));
  m.zoom = 1;
  const std::string file = home + "/papers.vkmap";
  std::string err;
  ASSERT_TRUE(m.save(file, err)) << err;
  const char* shots = std::getenv("VELKU_PAPERS_SHOTS");  // pictures for a person to look at
  std::vector<std::string> scriptArgs = {home + "/data/oskavel/velku-mapper/index", "2"};
  if (shots) scriptArgs.push_back(shots);
  EXPECT_EQ(runAndClose({"--no-splash", file}, "window_papers.py", scriptArgs), 0);
  Map back;
  ASSERT_TRUE(back.load(file, err)) << err;
  EXPECT_EQ(back.find(paper)->accent, Accent::Gold);
  EXPECT_EQ(back.find(paper)->body, "read");
  EXPECT_EQ(back.find(notes)->accent, Accent::None);
  EXPECT_FALSE(back.find(root)->collapsed);
}

}  // namespace
}  // namespace velku
