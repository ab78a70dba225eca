// Nodes through the clipboard: copied branches pasted back with new ids,
// their documents and links; text from elsewhere pasted as an outline or
// as one node per line; the cut and each paste one step of the history.
#include <SDL3/SDL.h>

#include <algorithm>

#include "input_fixture.h"

namespace velku {
namespace {

using test::Input;

class Clipboard : public Input {
 protected:
  std::vector<NodeId> added(std::size_t before) {
    std::vector<NodeId> ids;
    for (std::size_t i = before; i < app->map.nodes.size(); ++i) ids.push_back(app->map.nodes[i].id);
    return ids;
  }
  // No two of the nodes' boxes share a point.
  bool apart(const std::vector<NodeId>& ids) {
    for (std::size_t i = 0; i < ids.size(); ++i)
      for (std::size_t j = i + 1; j < ids.size(); ++j) {
        const Node& p = at(ids[i]);
        const Node& q = at(ids[j]);
        if (p.x < q.x + q.w && q.x < p.x + p.w && p.y < q.y + q.h && q.y < p.y + p.h) return false;
      }
    return true;
  }
  std::string label() { return app->undoStack.empty() ? "" : app->undoStack.back().label; }
};

// a links to b; a carries a document. Copied from a, pasted on b.
TEST_F(Clipboard, CopiedBranchesComeBackWithNewIdsDocumentsAndLinks) {
  app->map.attach(a, "paper.pdf", "%PDF-1.4 bytes");
  app->map.connect(a, b, "");
  app->map.findEdge(a, b)->label = "cites";
  app->map.findEdge(a, b)->dashed = true;
  key(SDLK_C, SDL_KMOD_LCTRL);
  char* clip = SDL_GetClipboardText();
  EXPECT_STREQ(clip, "alpha\n");  // the text as before
  SDL_free(clip);
  const NodeId c = app->map.add(0, 400, "gamma", 200);
  app->refreshHeights();
  app->select(c);
  const std::size_t before = app->map.nodes.size();
  key(SDLK_V, SDL_KMOD_LCTRL);
  const std::vector<NodeId> ids = added(before);
  ASSERT_EQ(ids.size(), 2u) << app->flash;
  EXPECT_EQ(app->flash, "pasted 2 nodes");
  EXPECT_EQ(label(), "paste");
  EXPECT_EQ(app->selection, ids);
  const Node& a2 = at(ids[0]);
  EXPECT_EQ(a2.title, "alpha");
  EXPECT_NE(ids[0], a);
  ASSERT_EQ(a2.docs.size(), 1u);
  EXPECT_EQ(app->map.doc(a2.docs[0])->bytes.view(), "%PDF-1.4 bytes");
  const Edge* e = app->map.findEdge(ids[0], ids[1]);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->label, "cites");
  EXPECT_TRUE(e->dashed);
  EXPECT_TRUE(app->map.connected(c, ids[0]));    // under the focused node
  EXPECT_FALSE(app->map.connected(c, ids[1]));
  EXPECT_GT(a2.x, at(c).x + at(c).w);             // right of it
  std::vector<NodeId> all;
  for (const Node& n : app->map.nodes) all.push_back(n.id);
  EXPECT_TRUE(apart(all));
  app->doUndo();
  EXPECT_EQ(app->map.nodes.size(), before);
  EXPECT_EQ(app->map.docs.size(), 1u);
}

struct TextPaste {
  const char* name;
  const char* clipboard;
  std::vector<std::string> titles;                       // of the new nodes, in order
  std::vector<std::pair<std::size_t, std::size_t>> links;  // among them, by place
};

void PrintTo(const TextPaste& c, std::ostream* os) { *os << c.name; }

class PastesText : public Clipboard, public ::testing::WithParamInterface<TextPaste> {};

// Nothing focused: the nodes land in the middle of the canvas, apart.
TEST_P(PastesText, AsNodes) {
  app->select(0);
  SDL_SetClipboardText(GetParam().clipboard);
  const std::size_t before = app->map.nodes.size();
  key(SDLK_V, SDL_KMOD_LCTRL);
  const std::vector<NodeId> ids = added(before);
  std::vector<std::string> titles;
  for (NodeId id : ids) titles.push_back(at(id).title);
  EXPECT_EQ(titles, GetParam().titles);
  std::size_t links = 0;
  for (const Edge& e : app->map.edges) links += std::count(ids.begin(), ids.end(), e.from) > 0;
  EXPECT_EQ(links, GetParam().links.size());
  for (auto [from, to] : GetParam().links) EXPECT_TRUE(app->map.connected(ids[from], ids[to]));
  EXPECT_TRUE(apart(ids));
  EXPECT_EQ(label(), "paste");
}

const TextPaste kTextPastes[] = {
    {"AnOutlineFromATextEditor", "# Plan\n\n- one\n  - two\n    body of two\n- three\n",
     {"Plan", "one", "two", "three"}, {{0, 1}, {1, 2}, {0, 3}}},
    {"PlainLinesOneNodeEach", "first\r\nsecond\n\n  \nthird", {"first", "second", "third"}, {}},
    {"CopiedFromAnotherCopyOfTheProgram", "alpha\nbeta\n", {"alpha", "beta"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Clipboard, PastesText, ::testing::ValuesIn(kTextPastes),
                         [](const auto& row) { return std::string(row.param.name); });

// The copy's own text, changed by another program, is pasted as text.
TEST_F(Clipboard, ANewerClipboardWinsOverTheCopiedBranches) {
  app->map.find(a)->body = "with a body";
  key(SDLK_C, SDL_KMOD_LCTRL);
  SDL_SetClipboardText("- elsewhere");
  const std::size_t before = app->map.nodes.size();
  key(SDLK_V, SDL_KMOD_LCTRL);
  ASSERT_EQ(added(before).size(), 1u);
  EXPECT_EQ(at(added(before)[0]).title, "elsewhere");
}

TEST_F(Clipboard, CutIsOneStep) {
  key(SDLK_X, SDL_KMOD_LCTRL);
  EXPECT_EQ(app->map.find(a), nullptr);
  EXPECT_EQ(label(), "cut");
  EXPECT_EQ(app->flash, "cut 1 node");
  app->select(b);
  key(SDLK_V, SDL_KMOD_LCTRL);  // alpha's branch held beta too
  ASSERT_EQ(app->map.nodes.size(), 3u);
  EXPECT_EQ(app->map.nodes[1].title, "alpha");
  EXPECT_EQ(app->map.nodes[2].title, "beta");
  app->doUndo();
  app->doUndo();
  EXPECT_NE(app->map.find(a), nullptr);
}

TEST_F(Clipboard, CtrlShiftVAndPasteGiveOneNodeOfTheText) {
  SDL_SetClipboardText("- not\n- an outline here\n");
  key(SDLK_V, SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT);
  EXPECT_EQ(app->map.nodes.back().title, "- not\n- an outline here");
  EXPECT_TRUE(app->map.connected(a, app->map.nodes.back().id));
  app->exCommand("paste");
  EXPECT_EQ(app->map.nodes.size(), 4u);
  SDL_SetClipboardText("");
  app->exCommand("paste");
  EXPECT_EQ(app->flash, "the clipboard holds no text");
}

}  // namespace
}  // namespace velku
