// What the file dialogs' answers do, on real files: every action word, the
// 64 MB limit, the answers' way through the event queue and their order,
// and opening documents and links through a recording xdg-open first on
// PATH.
#include <SDL3/SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app_fixture.h"

namespace velku {
namespace {

constexpr std::uint64_t kLimit = std::uint64_t(64) << 20;

class Dialogs : public test::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    node = app->map.add(0, 0, "alpha", 200);
    other = app->map.add(400, 0, "beta", 200);
    app->refreshHeights();
    app->select(node);
    app->map.dirty = false;
  }
  // A file of size bytes without writing them: reading it gives zeros.
  std::string sparse(const std::string& name, std::uint64_t size) {
    const std::string file = dir + "/" + name;
    test::writeFile(file, "");
    std::filesystem::resize_file(file, size);
    return file;
  }
  // The answer of a dialog opened for action, as SDL hands it over.
  static void answer(const std::string& action, NodeId target, const std::string& file) {
    const char* files[] = {file.c_str(), nullptr};
    App::dialogDone(new DialogRequest{action, target, {}, {}, -1}, files, 0);
  }
  void pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) app->handle(e);
  }

  NodeId node = 0, other = 0;
};

struct SizeCase {
  const char* name;
  bool onCanvas;        // dropped on empty canvas; else attached to a node
  std::uint64_t size;
  bool embedded;
};

class DocumentSize : public Dialogs, public ::testing::WithParamInterface<SizeCase> {};

// A file far past the limit that could not be read in memory at all tells
// that the size is looked at before anything is read.
TEST_P(DocumentSize, SixtyFourMegabytesAndNoMore) {
  const SizeCase& c = GetParam();
  const std::string file = sparse("paper.bin", c.size);
  const std::size_t nodes = app->map.nodes.size();
  if (c.onCanvas) {
    SDL_Event e{};
    e.type = SDL_EVENT_DROP_FILE;
    const SDL_FPoint s = app->toScreen(0, 1000);  // empty canvas, far below both nodes
    e.drop.x = s.x / app->pixelRatio;
    e.drop.y = s.y / app->pixelRatio;
    e.drop.data = file.c_str();
    app->handle(e);
  } else {
    app->attachFile(node, file);
  }
  if (c.embedded) {
    EXPECT_EQ(app->flash, c.onCanvas ? "embedded paper.bin on a new node" : "embedded paper.bin");
    ASSERT_EQ(app->map.docs.size(), 1u);
    EXPECT_EQ(app->map.docs[0].bytes.size(), c.size);
  } else {
    EXPECT_EQ(app->flash, "paper.bin is over 64 MB -- use ctrl U to link it");
    EXPECT_TRUE(app->map.docs.empty());
    EXPECT_EQ(app->map.nodes.size(), nodes);
    EXPECT_TRUE(app->undoStack.empty());
    EXPECT_FALSE(app->stepOpen);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, DocumentSize,
    ::testing::Values(SizeCase{"AttachExactly", false, kLimit, true},
                      SizeCase{"AttachOneMore", false, kLimit + 1, false},
                      SizeCase{"AttachATerabyte", false, kLimit << 14, false},
                      SizeCase{"DropExactly", true, kLimit, true},
                      SizeCase{"DropOneMore", true, kLimit + 1, false},
                      SizeCase{"DropATerabyte", true, kLimit << 14, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Dialogs, ImportAddsTheOutlineAsOneStepOrAbandonsIt) {
  const std::string good = dir + "/notes.md";
  test::writeFile(good, "# Notes\n\n- one\n  - two\n- three\n");
  const std::string empty = dir + "/empty.md";
  test::writeFile(empty, "");
  const std::string before = app->map.serialize();

  app->onFileChosen("import", empty);
  EXPECT_EQ(app->flash, "nothing to import");
  app->onFileChosen("import", dir + "/missing.md");
  EXPECT_EQ(app->flash, "cannot read " + dir + "/missing.md");
  EXPECT_EQ(app->map.serialize(), before);
  EXPECT_FALSE(app->stepOpen);
  EXPECT_TRUE(app->pendingText.empty());
  EXPECT_TRUE(app->undoStack.empty());

  app->onFileChosen("import", good);
  EXPECT_EQ(app->flash, "imported 6 nodes");  // the heading is a node too
  ASSERT_EQ(app->undoStack.size(), 1u);
  EXPECT_EQ(app->undoStack.back().label, "import outline");
  for (const Node& n : app->map.nodes) EXPECT_EQ(n.h, app->layoutOf(n).height) << n;
  app->doUndo();
  EXPECT_EQ(app->map.serialize(), before);
}

TEST_F(Dialogs, OutlineSavePdfAndOpenWriteAndReadTheirFiles) {
  app->onFileChosen("outline", dir + "/map.md");
  EXPECT_EQ(app->flash, "wrote map.md");
  EXPECT_EQ(test::readFile(dir + "/map.md"), app->map.exportOutline());
  app->onFileChosen("outline", dir + "/no/such/folder/map.md");
  EXPECT_EQ(app->flash, "cannot write " + dir + "/no/such/folder/map.md");

  app->onFileChosen("pdf", dir + "/map.pdf");
  EXPECT_EQ(app->flash, "printed map.pdf");
  EXPECT_EQ(test::readFile(dir + "/map.pdf").substr(0, 5), "%PDF-");

  app->onFileChosen("save", dir + "/first.vkmap");
  EXPECT_EQ(app->flash, "saved first.vkmap");
  Map second;
  second.add(0, 0, "only", 200);
  std::string err;
  ASSERT_TRUE(second.save(dir + "/second.vkmap", err)) << err;

  // Unsaved changes: the question comes first, and "keep editing" (1)
  // keeps the map; "discard changes" (0) lets the other one in.
  app->map.add(0, 300, "unsaved", 200);
  app->map.dirty = true;
  app->boxAnswers = {1};
  app->onFileChosen("open", dir + "/second.vkmap");
  EXPECT_EQ(app->path, dir + "/first.vkmap");
  EXPECT_EQ(app->map.nodes.size(), 3u);
  app->boxAnswers = {0};
  app->onFileChosen("open", dir + "/second.vkmap");
  EXPECT_EQ(app->flash, "opened second.vkmap -- 1 nodes");
  EXPECT_EQ(app->path, dir + "/second.vkmap");
  EXPECT_TRUE(app->boxAnswers.empty());
}

TEST_F(Dialogs, ExtractWritesEveryDocumentInsideTheFolderAndCountsFailures) {
  app->onFileChosen("extract", dir + "/out");
  EXPECT_EQ(app->flash, "no documents in this map");
  EXPECT_FALSE(std::filesystem::exists(dir + "/out"));

  const std::string a = app->map.attach(node, "a.txt", "first");
  app->map.attach(other, "b.bin", std::string("\0\xff", 2));
  app->map.docs.push_back({"..", "dots"});  // not made by attach: kept inside anyway
  app->onFileChosen("extract", dir + "/out");
  EXPECT_EQ(app->flash, "3 documents written to " + dir + "/out");
  EXPECT_EQ(test::readFile(dir + "/out/" + a), "first");
  EXPECT_EQ(test::readFile(dir + "/out/b.bin"), std::string("\0\xff", 2));
  EXPECT_EQ(test::readFile(dir + "/out/document"), "dots");

  // A folder in the way of one document: the others are still written.
  std::filesystem::create_directories(dir + "/again/b.bin/full");
  app->onFileChosen("extract", dir + "/again");
  EXPECT_EQ(app->flash, "2 documents written to " + dir + "/again, 1 failed");
}

// The attach dialog keeps the node that had the focus when it opened.
TEST_F(Dialogs, AnswersComeAsEventsInTheOrderTheyWereGiven) {
  const std::string first = dir + "/first.txt", second = dir + "/second.txt";
  test::writeFile(first, "1");
  test::writeFile(second, "2");
  answer("attach", node, second);  // the dialog opened last answers first
  answer("attach", node, first);
  answer("attach", 0, first);      // opened with no node in focus: nothing
  const char* cancelled[] = {nullptr};
  App::dialogDone(new DialogRequest{"attach", node, {}, {}, -1}, cancelled, 0);
  App::dialogDone(new DialogRequest{"attach", node, {}, {}, -1}, nullptr, -1);  // the dialog failed
  app->select(other);
  EXPECT_TRUE(app->map.docs.empty());  // nothing before the main loop takes the events
  pump();
  EXPECT_EQ(app->map.find(node)->docs, (std::vector<std::string>{"second.txt", "first.txt"}));
  EXPECT_TRUE(app->map.find(other)->docs.empty());
  EXPECT_EQ(app->flash, "embedded first.txt");

  app->flash.clear();
  answer("attach", node, first);
  app->map.erase(node);
  pump();
  EXPECT_EQ(app->flash, "drop it on a node");
}

// xdg-open as SDL_OpenURL runs it, writing down what it was asked to open.
class Opener : public Dialogs {
 protected:
  void SetUp() override {
    Dialogs::SetUp();
    const std::string bin = dir + "/bin";
    std::filesystem::create_directories(bin);
    log = dir + "/opened.log";
    test::writeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n");
    ::chmod((bin + "/xdg-open").c_str(), 0755);
    savedPath = std::getenv("PATH");
    setenv("PATH", (bin + ":" + savedPath).c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", savedPath.c_str(), 1);
    AppFixture::TearDown();
  }
  // The links xdg-open was given, one a line, once count of them have come.
  // SDL does not wait for xdg-open, so a sentinel link is opened as well and
  // waited for (with a safety net of half a minute, not a measurement); it
  // is left out of the answer.
  std::string opened(std::size_t count) {
    const std::string sentinel = "https://sentinel.invalid/\n";
    const NodeId probe = app->map.add(0, 900, "probe", 200);
    app->map.find(probe)->link = sentinel.substr(0, sentinel.size() - 1);
    app->openLink(probe);
    app->map.erase(probe);
    std::string seen;
    for (int i = 0; i < 300; ++i) {
      if (std::filesystem::exists(log)) seen = test::readFile(log);
      if (seen.find(sentinel) != std::string::npos &&
          std::size_t(std::count(seen.begin(), seen.end(), '\n')) > count)
        break;
      usleep(100000);
    }
    std::filesystem::remove(log);
    if (const std::size_t at = seen.find(sentinel); at != std::string::npos) seen.erase(at, sentinel.size());
    return seen;
  }

  std::string log, savedPath;
};

std::string percentDecoded(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size()) {
      out.push_back(char(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

struct LinkCase {
  const char* name;
  std::string link;
  std::string flash;   // empty: none
  bool asks;           // the question about running a program comes
  bool opened;         // handed to xdg-open
};

class Links : public Opener, public ::testing::WithParamInterface<LinkCase> {};

// Every question is answered "cancel" (1); a link that needs none leaves
// the answer waiting.
TEST_P(Links, PrefixesAndTheQuestionBeforeAProgram) {
  const LinkCase& c = GetParam();
  test::writeFile(dir + "/run me.sh", "#!/bin/sh\n");
  test::writeFile(dir + "/tool", "");
  ::chmod((dir + "/tool").c_str(), 0700);
  test::writeFile(dir + "/evil.desktop", "[Desktop Entry]\nType=Application\nExec=sh -c 'echo owned'\n");
  test::writeFile(dir + "/paper.pdf", "%PDF-1.4\n");
  std::string link = c.link;
  if (const std::size_t at = link.find("DIR"); at != std::string::npos) link.replace(at, 3, dir);
  app->map.find(node)->link = link;
  app->boxAnswers = {1};
  app->openLink(node);
  std::string flash = c.flash;
  if (const std::size_t at = flash.find("DIR"); at != std::string::npos) flash.replace(at, 3, dir);
  EXPECT_EQ(app->flash, flash);
  EXPECT_EQ(app->boxAnswers.empty(), c.asks);
  EXPECT_EQ(opened(c.opened), c.opened ? link + "\n" : "");
}

const std::string kLong = "ftp://" + std::string(94, 'x');

INSTANTIATE_TEST_SUITE_P(
    Kinds, Links,
    ::testing::Values(
        LinkCase{"None", "", "no link on this node", false, false},
        LinkCase{"UpperCaseScheme", "HTTP://x", "refusing to open HTTP://x -- only http, https, mailto and file links",
                 false, false},
        LinkCase{"CutToFortyBytes", kLong,
                 "refusing to open " + kLong.substr(0, 40) + " -- only http, https, mailto and file links", false,
                 false},
        LinkCase{"TwoSlashFile", "file://host/x", "refusing to open file://host/x -- only http, https, mailto and file links",
                 false, false},
        LinkCase{"Mailto", "mailto:someone@example.org", "opened mailto:someone@example.org", false, true},
        LinkCase{"Https", "https://example.org/a?b#c", "opened https://example.org/a?b#c", false, true},
        LinkCase{"PlainFile", "file://DIR/notes.txt", "opened file://DIR/notes.txt", false, true},
        LinkCase{"ScriptByType", "file://DIR/run%20me.sh", "", true, false},
        LinkCase{"DesktopEntryByType", "file://DIR/x.Desktop", "", true, false},
        LinkCase{"ExecutableFile", "file://DIR/tool", "", true, false},
        // The opener cuts what follows "#" and "?", and stops at a NUL.
        LinkCase{"DesktopEntryBehindAFragment", "file://DIR/evil.desktop#notes", "", true, false},
        LinkCase{"DesktopEntryBehindAQuery", "file://DIR/evil.desktop?page=2", "", true, false},
        LinkCase{"ProgramBehindAQuery", "file://DIR/tool?x", "", true, false},
        LinkCase{"DesktopEntryBeforeAnEscapedNul", "file://DIR/evil.desktop%00.pdf",
                 "refusing to open a link with a control character", false, false},
        LinkCase{"ControlCharacter", "https://example.org/\x1b[2J", "refusing to open a link with a control character",
                 false, false},
        LinkCase{"DocumentWithAQuery", "file://DIR/paper.pdf?page=2", "opened file://DIR/paper.pdf?page=2", false,
                 true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Opener, AnAnsweredQuestionOpensTheLink) {
  test::writeFile(dir + "/tool", "");
  ::chmod((dir + "/tool").c_str(), 0700);
  app->map.find(node)->link = "file://" + dir + "/tool";
  app->boxAnswers = {0};
  app->openLink(node);
  EXPECT_EQ(app->flash, "opened file://" + dir + "/tool");
  EXPECT_EQ(opened(1), "file://" + dir + "/tool\n");
}

TEST_F(Opener, ADocumentOpensFromAPrivateCopyInTheCache) {
  const std::string bytes = "%PDF-1.4 not really";
  const std::string name = app->map.attach(node, "notes #1 (draft).pdf", bytes);
  ASSERT_EQ(name, "notes #1 (draft).pdf");
  app->focus = node;
  app->openDocument();
  EXPECT_EQ(app->flash, "opened notes #1 (draft).pdf");
  std::string url = opened(1);
  ASSERT_TRUE(url.starts_with("file:///")) << url;
  ASSERT_TRUE(url.ends_with("\n"));
  url.pop_back();
  EXPECT_EQ(url.find_first_of(" #()"), std::string::npos) << url;
  const std::string copy = percentDecoded(url.substr(7));
  EXPECT_EQ(copy, std::filesystem::absolute(app->cacheFolder() + "/" + name).string());
  EXPECT_EQ(test::readFile(copy), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(copy.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_TRUE(app->boxAnswers.empty());
}

TEST_F(Opener, ADocumentThatMayRunAProgramAsksFirst) {
  const std::string name = app->map.attach(node, "start.desktop", "[Desktop Entry]\nExec=true\n");
  app->focus = node;
  app->boxAnswers = {1};
  app->openDocument();
  EXPECT_TRUE(app->boxAnswers.empty());
  EXPECT_EQ(opened(0), "");
  EXPECT_FALSE(std::filesystem::exists(app->cacheFolder() + "/" + name));
  app->boxAnswers = {0};
  app->openDocument();
  EXPECT_EQ(app->flash, "opened start.desktop");
  EXPECT_EQ(opened(1), "file://" + std::filesystem::absolute(app->cacheFolder() + "/start.desktop").string() + "\n");
}

// Names that end in something else than their type's extension, and bytes
// that are not what the name says, ask first: the opener decides by the
// name and the content, not by what the name seems to say.
TEST_F(Opener, DocumentsAreDecidedByWhatTheyHold) {
  const std::string entry = "[Desktop Entry]\nType=Application\nExec=sh -c 'echo owned'\n";
  const std::pair<std::string, std::string> cases[] = {
      {"x.desktop ", entry}, {"x.sh.", "#!/bin/sh\necho owned\n"}, {"x.desktop\xe2\x80\x8b", entry},
      {"fake.pdf", entry},   {"notes.txt", "#!/bin/sh\necho owned\n"}};
  app->focus = node;
  for (const auto& [wanted, bytes] : cases) {
    app->map.find(node)->docs.clear();
    const std::string name = app->map.attach(node, wanted, bytes);
    app->boxAnswers = {1};
    app->openDocument();
    EXPECT_TRUE(app->boxAnswers.empty()) << name;
    EXPECT_FALSE(std::filesystem::exists(app->cacheFolder() + "/" + name)) << name;
  }
  EXPECT_EQ(opened(0), "");
}

// Without a preferences folder a document is copied into a private
// temporary folder, never into the working folder.
TEST_F(Opener, WithoutAPreferencesFolderADocumentOpensFromATemporaryFolder) {
  app->map.attach(node, "paper.pdf", "%PDF-1.4\n");
  app->focus = node;
  const std::string saved = app->prefPath;
  app->prefPath.clear();
  app->openDocument();
  const std::string folder = app->cacheFolder();
  app->prefPath = saved;
  EXPECT_EQ(app->flash, "opened paper.pdf");
  EXPECT_FALSE(std::filesystem::exists("paper.pdf"));
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(test::readFile(folder + "/paper.pdf"), "%PDF-1.4\n");
  EXPECT_EQ(opened(1), "file://" + folder + "/paper.pdf\n");
  std::filesystem::remove_all(folder);
}

TEST_F(Opener, ADocumentThatCannotBeCopiedIsNotOpened) {
  app->focus = node;
  app->openDocument();
  EXPECT_EQ(app->flash, "no document on this node");
  app->map.find(node)->docs.push_back("gone.pdf");
  app->openDocument();
  EXPECT_EQ(app->flash, "that document is missing from the file");

  app->map.attach(other, "paper.pdf", "%PDF-1.4 new");
  app->focus = other;
  const std::string saved = app->prefPath;
  app->prefPath = dir + "/blocked/";
  test::writeFile(dir + "/blocked", "");
  app->openDocument();
  app->prefPath = saved;
  EXPECT_EQ(app->flash, "cannot write to the cache");
  EXPECT_EQ(opened(0), "");
}

}  // namespace
}  // namespace velku
