// The documents' text in the window: the worker reads the store and shows
// its progress, ":grep" finds words on their page and notes what cannot be
// read, Return goes to the node (opening collapsed parents) and n walks
// the hits, and a second reading takes everything from the cache.
#include <chrono>
#include <thread>

#include "app_fixture.h"
#include "papers/doc_text.h"
#include "papers_pdfs.h"

namespace velku {
namespace {

class AppPapers : public test::AppFixture {
 protected:
  // Pumps the event queue until the worker has read every document, for at
  // most a minute.
  void waitForReading() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    app->syncPapers();
    while (!app->paperProgress().empty() && std::chrono::steady_clock::now() < deadline) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, 50)) app->handle(e);
    }
    ASSERT_TRUE(app->paperProgress().empty()) << "still " << app->paperProgress();
  }

  // Root (collapsed) with three children holding a text file, the made PDF
  // and the encrypted one.
  void makeMap() {
    root = app->map.add(0, 0, "Root", 208);
    notes = app->map.add(300, 0, "Notes", 208);
    paper = app->map.add(300, 100, "Paper", 208);
    locked = app->map.add(300, 200, "Locked", 208);
    for (NodeId c : {notes, paper, locked}) ASSERT_TRUE(app->map.connect(root, c, ""));
    app->map.find(root)->collapsed = true;
    (void)app->map.attach(notes, "notes.md", "# Field\nthe *bravoword* of the notes\n");
    (void)app->map.attach(paper, "pages.pdf", test::readFile(pdfs.text));
    (void)app->map.attach(locked, "locked.pdf", test::readFile(pdfs.encrypted));
  }

  // Pumps events until ready holds, for at most a minute.
  template <class Ready>
  void waitUntil(Ready ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!ready() && std::chrono::steady_clock::now() < deadline) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, 50)) app->handle(e);
      app->render();
    }
    ASSERT_TRUE(ready());
  }

  void key(SDL_Keycode k, SDL_Keymod mods = SDL_KMOD_NONE) { app->onKey(k, SDL_GetScancodeFromKey(k, nullptr), mods, true); }

  test::MadePdfs pdfs;
  NodeId root = 0, notes = 0, paper = 0, locked = 0;
};

TEST_F(AppPapers, GrepFindsWordsOnTheirPageAndNotesUnreadableDocuments) {
  makeMap();
  waitForReading();
  app->exCommand("grep BRAVOWORD");
  ASSERT_TRUE(app->papers.open);
  ASSERT_EQ(app->papers.hits, 2u);
  EXPECT_EQ(app->papers.rows[0].docName, "notes.md");
  EXPECT_EQ(app->papers.rows[0].page, 0u);
  EXPECT_EQ(app->papers.rows[0].title, "Notes");
  EXPECT_EQ(app->papers.rows[1].docName, "pages.pdf");
  EXPECT_EQ(app->papers.rows[1].page, 2u);
  EXPECT_EQ(app->papers.rows[1].match, "bravoword");
  EXPECT_EQ(app->papers.rows[1].after, " page two stra\xC3\x9F" "e weiter");
  ASSERT_EQ(app->papers.rows.size(), 3u);
  EXPECT_EQ(app->papers.rows[2].note, "locked.pdf: cannot read its text: encrypted");
  EXPECT_EQ(app->papers.rows[2].title, "Locked");
  app->render();  // the panel draws

  app->onKey(SDLK_DOWN, SDL_SCANCODE_DOWN, SDL_KMOD_NONE, true);
  app->onKey(SDLK_RETURN, SDL_SCANCODE_RETURN, SDL_KMOD_NONE, true);
  EXPECT_FALSE(app->papers.open);
  EXPECT_EQ(app->focus, paper);
  EXPECT_FALSE(app->map.find(root)->collapsed);
  app->onKey(SDLK_N, SDL_SCANCODE_N, SDL_KMOD_NONE, true);
  EXPECT_EQ(app->focus, notes);
  app->onKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, SDL_KMOD_NONE, true);
  EXPECT_TRUE(app->matches.empty());
}

TEST_F(AppPapers, DiacriticsAndCaseDoNotMatterAndEscapeCloses) {
  makeMap();
  waitForReading();
  app->exCommand("grep STRASSE");
  ASSERT_TRUE(app->papers.open);
  ASSERT_GE(app->papers.hits, 1u);
  EXPECT_EQ(app->papers.rows[0].match, "stra\xC3\x9F" "e");
  app->onKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, SDL_KMOD_NONE, true);
  EXPECT_FALSE(app->papers.open);
  EXPECT_EQ(app->focus, 0u);
  // No hit: the panel still lists the document that could not be read.
  app->exCommand("grep absentword");
  EXPECT_EQ(app->flash, "no match for absentword in the documents");
  ASSERT_EQ(app->papers.rows.size(), 1u);
  EXPECT_EQ(app->papers.hits, 0u);
  EXPECT_FALSE(app->papers.rows[0].note.empty());
}

TEST_F(AppPapers, SecondOpeningReadsNothing) {
  makeMap();
  waitForReading();
  const std::string file = save(app->map, "papers.vkmap");
  const std::uint64_t before = extractionCount();
  app->doOpen(file);
  waitForReading();
  EXPECT_EQ(extractionCount(), before);
  app->exCommand("grep charlieword");
  ASSERT_EQ(app->papers.hits, 1u);
  EXPECT_EQ(app->papers.rows[0].page, 3u);
}

TEST_F(AppPapers, ProgressShowsWhileReading) {
  makeMap();
  app->syncPapers();
  EXPECT_EQ(app->paperProgress(), "reading documents 1 of 3");
  waitForReading();
  EXPECT_EQ(app->paperProgress(), "");
}

TEST_F(AppPapers, PreviewRendersPagesOffTheMainThreadAndTurnsThem) {
  makeMap();
  app->select(paper);
  app->exCommand("preview");
  ASSERT_TRUE(app->preview.open);
  app->render();  // a blank page with its number, or "opening", never a wait
  waitUntil([&] { return app->preview.ready && app->preview.texturePage == 0; });
  EXPECT_TRUE(app->preview.pdf);
  EXPECT_EQ(app->preview.pages, 3);
  float w = 0, h = 0;
  ASSERT_TRUE(SDL_GetTextureSize(app->preview.texture, &w, &h));
  // The page fits the canvas's height (an A4 or Letter page is taller than wide there).
  EXPECT_NEAR(h, app->canvasHeight(), app->canvasHeight() * 0.2f);
  key(SDLK_PAGEDOWN);
  EXPECT_EQ(app->preview.page, 1);
  waitUntil([&] { return app->preview.texturePage == 1; });
  key(SDLK_END);
  EXPECT_EQ(app->preview.page, 2);
  key(SDLK_PAGEDOWN);
  EXPECT_EQ(app->preview.page, 2);
  key(SDLK_HOME);
  EXPECT_EQ(app->preview.page, 0);
  key(SDLK_EQUALS);
  EXPECT_GT(app->preview.zoom, 1.f);
  waitUntil([&] { return app->preview.texturePage == 0 && app->preview.textureScale > 0 &&
                         SDL_GetTextureSize(app->preview.texture, &w, &h) && h > app->canvasHeight(); });
  key(SDLK_ESCAPE);
  EXPECT_FALSE(app->preview.open);
  EXPECT_EQ(app->focus, paper);
}

TEST_F(AppPapers, ShiftReturnInTheResultsReadsTheHitsPage) {
  makeMap();
  waitForReading();
  app->exCommand("grep charlieword");
  ASSERT_EQ(app->papers.hits, 1u);
  key(SDLK_RETURN, SDL_KMOD_SHIFT);
  ASSERT_TRUE(app->preview.open);
  EXPECT_EQ(app->preview.docName, "pages.pdf");
  waitUntil([&] { return app->preview.texturePage >= 0; });
  EXPECT_EQ(app->preview.page, 2);
}

TEST_F(AppPapers, TextDocumentsShowAsText) {
  makeMap();
  app->select(notes);
  app->exCommand("preview");
  waitUntil([&] { return app->preview.ready; });
  EXPECT_FALSE(app->preview.pdf);
  EXPECT_EQ(app->preview.lines, (std::vector<std::string>{"Field", "the bravoword of the notes"}));
  app->select(locked);
  app->exCommand("preview");
  waitUntil([&] { return !app->preview.open; });
  EXPECT_EQ(app->flash, "locked.pdf: cannot show it: encrypted");
}

}  // namespace
}  // namespace velku
