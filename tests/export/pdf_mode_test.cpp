// --pdf run as a program: settings from a private preferences folder,
// exact output lines and exit statuses.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "helpers.h"
#include "map/map.h"

namespace velku {
namespace {

using test::quote;

// Each test gets its own folder holding a settings file, a saved map and an output path, so no run
// can see the user's own files or another test's.
class PdfMode : public testing::Test {
 protected:
  void SetUp() override {
    // This folder lies under the one velku() passes as XDG_DATA_HOME, which is where the run finds
    // its settings.
    const std::string prefs = dir.file("xdg/oskavel/velku-mapper");
    std::filesystem::create_directories(prefs);
    settings = prefs + "/velku-mapper.cfg";
    // Every test starts with both fonts set to the test fonts; a test that needs more settings
    // calls writeSettings again.
    writeSettings("");
    Map map;
    // The title is checked later against the Title line that pdfinfo prints.
    map.title = "Field notes";
    map.add(0, 0, "Wayfarer office", 208);
    std::string why;
    ASSERT_TRUE(map.save(mapPath, why)) << why;
  }
  // The whole file is replaced each time; extra goes after the font lines as given, so each of its
  // settings must end in a newline.
  void writeSettings(const std::string& extra) {
    test::writeFile(settings, "serif_font = " + test::serifFont + "\nmono_font = " +
                                  test::monoFont + "\n" + extra);
  }
  // Runs the program with HOME and XDG_DATA_HOME inside the test's folder;
  // standard error goes to err.
  int velku(const std::string& args) {
    // A run that waits forever fails after two minutes instead.
    const std::string command = "timeout 120 env HOME=" + quote(dir.file("home")) +
                                " XDG_DATA_HOME=" + quote(dir.file("xdg")) + " " +
                                quote(std::string(VELKU_BINARY_DIR) + "/velku-mapper") + " " +
                                args + " 2>" + quote(dir.file("stderr"));
    // out gets the program's standard output and status its exit status; the tests compare these
    // with 0, 1 or 2.
    const int status = test::run(command, out);
    err = test::readFile(dir.file("stderr"));
    return status;
  }
  std::string pdfinfo(const std::string& pdf) {
    std::string info;
    // The exit status is not checked: if pdfinfo fails, info is empty and the later find checks
    // fail.
    test::run("pdfinfo -enc UTF-8 " + quote(pdf), info);
    return info;
  }
  test::TempDir dir;
  std::string settings, out, err;
  // The space in the name shows that paths are quoted, and its stem is the title an untitled map
  // gets.
  std::string mapPath = dir.file("field notes.vkmap");
  std::string pdfPath = dir.file("out.pdf");
};

TEST_F(PdfMode, WritesPdfAndSaysSo) {
  ASSERT_EQ(velku("--pdf " + quote(mapPath) + " " + quote(pdfPath)), 0) << err;
  EXPECT_EQ(out, "wrote " + pdfPath + "\n");
  EXPECT_EQ(err, "");
  std::string check;
  EXPECT_EQ(test::run("qpdf --check " + quote(pdfPath), check), 0) << check;
  EXPECT_NE(pdfinfo(pdfPath).find("Title:           Field notes\n"), std::string::npos);
}

TEST_F(PdfMode, UntitledMapIsTitledByItsFileName) {
  // An empty map is saved over the titled one, so the title must come from the file name without
  // its extension.
  Map map;
  std::string e;
  ASSERT_TRUE(map.save(mapPath, e)) << e;
  ASSERT_EQ(velku("--pdf " + quote(mapPath) + " " + quote(pdfPath)), 0) << err;
  EXPECT_NE(pdfinfo(pdfPath).find("Title:           field notes\n"), std::string::npos);
}

TEST_F(PdfMode, TakesPaperFromSettings) {
  writeSettings("pdf_a4 = 1\npdf_margin_pt = 20\n");
  ASSERT_EQ(velku("--pdf " + quote(mapPath) + " " + quote(pdfPath)), 0) << err;
  // A4 with the width first, 841.89 by 595.28, is landscape; the margin does not change the page
  // size.
  EXPECT_NE(pdfinfo(pdfPath).find("Page size:       841.89 x 595.28 pts (A4)"), std::string::npos)
      << pdfinfo(pdfPath);
}

TEST_F(PdfMode, MissingOutputIsStatusTwo) {
  EXPECT_EQ(velku("--pdf " + quote(mapPath)), 2);
  EXPECT_EQ(err, "missing an output .pdf\n");
  EXPECT_EQ(out, "");
}

TEST_F(PdfMode, UnreadableMapIsStatusOneBeforeMissingOutput) {
  // With no output argument, status 1 shows that the map is read before the arguments are checked
  // for an output.
  EXPECT_EQ(velku("--pdf " + quote(dir.file("none.vkmap"))), 1);
  EXPECT_EQ(err, "cannot read " + dir.file("none.vkmap") + "\n");
}

// What the serif_font setting names: a missing file, a folder, or a pipe
// nobody writes to (reading it would wait forever).
enum class FontPath { Missing, Folder, Pipe };

class UnreadableFont : public PdfMode, public testing::WithParamInterface<FontPath> {};

TEST_P(UnreadableFont, IsStatusOneAndWritesNothing) {
  std::string font = "/no/such/font.ttf";
  if (GetParam() == FontPath::Folder) {
    font = dir.file("fonts.d");
    std::filesystem::create_directories(font);
  } else if (GetParam() == FontPath::Pipe) {
    font = dir.file("font.fifo");
    ASSERT_EQ(mkfifo(font.c_str(), 0600), 0);
  }
  // This replaces the whole settings file, so mono_font is no longer set and the unreadable serif
  // font is the error reported.
  test::writeFile(settings, "serif_font = " + font + "\n");
  EXPECT_EQ(velku("--pdf " + quote(mapPath) + " " + quote(pdfPath)), 1);
  EXPECT_EQ(err, "cannot read font: " + font + "\n");
  EXPECT_EQ(out, "");
  // A failed run leaves no partly written PDF behind.
  EXPECT_FALSE(std::filesystem::exists(pdfPath));
}

std::string pathName(const testing::TestParamInfo<FontPath>& info) {
  return info.param == FontPath::Missing ? "Missing" : info.param == FontPath::Folder ? "Folder" : "Pipe";
}

INSTANTIATE_TEST_SUITE_P(Paths, UnreadableFont,
                         testing::Values(FontPath::Missing, FontPath::Folder, FontPath::Pipe), pathName);

}  // namespace
}  // namespace velku
