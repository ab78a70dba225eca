#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "app/files.h"
#include "version.h"
#include "support.h"

namespace velku {
namespace {

TEST(FileHelpers, BaseNameAndStem) {
  EXPECT_EQ(baseName("a/b/notes.old.vkmap"), "notes.old.vkmap");
  EXPECT_EQ(baseName("C:\\maps\\plan.vkmap"), "plan.vkmap");
  EXPECT_EQ(baseName("plain"), "plain");
  EXPECT_EQ(baseName("dir/"), "");
  EXPECT_EQ(stem("a/notes.old.vkmap"), "notes.old");
  EXPECT_EQ(stem("x.d/README"), "README");
  EXPECT_EQ(stem(".profile"), "");
  EXPECT_EQ(stem("notes.md"), "notes");
}

TEST(FileHelpers, SlurpReadsAnythingButAFolder) {
  std::string bytes = "left alone";
  EXPECT_FALSE(slurpFile("/nonexistent/file", bytes));
  EXPECT_FALSE(slurpFile("/tmp", bytes));
  FILE* pipe = popen("echo piped", "r");  // a pipe, read to its end
  ASSERT_NE(pipe, nullptr);
  EXPECT_TRUE(slurpFile("/proc/self/fd/" + std::to_string(fileno(pipe)), bytes));
  EXPECT_EQ(bytes, "piped\n");
  pclose(pipe);
  EXPECT_TRUE(slurpFile(std::string(VELKU_SOURCE_DIR) + "/tests/app/fixtures/usage.txt", bytes));
  EXPECT_TRUE(bytes.starts_with(std::string("velku mapper ") + kVersion));
}

struct OpenerCase {
  const char* name;
  std::string link;
  bool allowed;
  std::string path;  // what the opener opens
};

class OpenerPath : public ::testing::TestWithParam<OpenerCase> {};

TEST_P(OpenerPath, IsWhatXdgOpenWouldOpen) {
  const OpenerCase& c = GetParam();
  std::string path = "unchanged";
  EXPECT_EQ(openerPath(c.link, path), c.allowed);
  if (c.allowed) {
    EXPECT_EQ(path, c.path);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Links, OpenerPath,
    ::testing::Values(OpenerCase{"Plain", "file:///d/paper.pdf", true, "/d/paper.pdf"},
                      OpenerCase{"Fragment", "file:///d/evil.desktop#notes", true, "/d/evil.desktop"},
                      OpenerCase{"Query", "file:///d/evil.desktop?page=2", true, "/d/evil.desktop"},
                      OpenerCase{"FragmentBeforeQuery", "file:///d/a#b?c", true, "/d/a"},
                      OpenerCase{"QueryBeforeFragment", "file:///d/a?b#c", true, "/d/a"},
                      OpenerCase{"ProgramInAFolder", "file:///d/tool/runme?x", true, "/d/tool/runme"},
                      OpenerCase{"Escapes", "file:///d/run%20me.sh", true, "/d/run me.sh"},
                      OpenerCase{"EscapedHash", "file:///d/a%23b.pdf", true, "/d/a#b.pdf"},
                      OpenerCase{"EscapedNul", "file:///d/evil.desktop%00.pdf", false, ""},
                      OpenerCase{"EscapedLineBreak", "file:///d/a%0A.pdf", false, ""},
                      OpenerCase{"EscapedDelete", "file:///d/a%7f.pdf", false, ""},
                      OpenerCase{"RawControl", std::string("file:///d/a\x01.pdf"), false, ""},
                      OpenerCase{"RawNul", std::string("file:///d/evil.desktop\0.pdf", 27), false, ""}),
    [](const auto& row) { return std::string(row.param.name); });

struct DocumentCase {
  const char* name;
  std::string file;
  std::string bytes;
  bool known;
};

class KnownDocument : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(KnownDocument, ByContentAndTheNameOfItsType) {
  EXPECT_EQ(knownDocument(GetParam().file, GetParam().bytes), GetParam().known);
}

const std::string kDesktop = "[Desktop Entry]\nType=Application\nExec=sh -c 'echo owned'\n";
const std::string kPng = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";

INSTANTIATE_TEST_SUITE_P(
    Documents, KnownDocument,
    ::testing::Values(
        DocumentCase{"Pdf", "paper.pdf", "%PDF-1.7\n%\xe2\xe3\n1 0 obj", true},
        DocumentCase{"PngInCapitals", "PIC.PNG", kPng, true},
        DocumentCase{"Jpeg", "photo.jpeg", "\xFF\xD8\xFF\xE0\0\x10JFIF", true},
        DocumentCase{"Gif", "a.gif", "GIF89a\x01\0", true},
        DocumentCase{"Webp", "a.webp", std::string("RIFF\x10\0\0\0WEBPVP8 ", 16), true},
        DocumentCase{"Svg", "a.svg", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>", true},
        DocumentCase{"Text", "notes.txt", "plain words, \xc3\xa9t\xc3\xa9\n", true},
        DocumentCase{"EmptyText", "empty.txt", "", true},
        DocumentCase{"Markdown", "notes.md", "# Title\n- item\n", true},
        DocumentCase{"Html", "page.html", "<!doctype html><p>hi", true},
        DocumentCase{"OldOffice", "sheet.xls", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", true},
        DocumentCase{"DesktopEntry", "start.desktop", kDesktop, false},
        DocumentCase{"DesktopEntryWithATrailingBlank", "x.desktop ", kDesktop, false},
        DocumentCase{"ScriptWithATrailingDot", "x.sh.", "#!/bin/sh\necho owned\n", false},
        DocumentCase{"DesktopEntryWithAZeroWidthSpace", "x.desktop\xe2\x80\x8b", kDesktop, false},
        DocumentCase{"DesktopEntryCalledPdf", "fake.pdf", kDesktop, false},
        DocumentCase{"ScriptCalledText", "notes.txt", "#!/bin/sh\necho owned\n", false},
        DocumentCase{"ProgramCalledText", "notes.txt", std::string("\x7f" "ELF\x02\x01\x01\0", 8), false},
        DocumentCase{"PictureOfAnotherType", "a.png", "GIF89a\x01\0", false},
        DocumentCase{"PdfWithABlankAfterItsName", "paper.pdf ", "%PDF-1.7\n", false},
        DocumentCase{"NoExtension", "README", "plain words\n", false},
        DocumentCase{"WindowsProgram", "setup.exe", "MZ\x90\0", false},
        DocumentCase{"ZipCalledOpenDocument", "a.odt", "PK\x03\x04 not an OpenDocument", false}),
    [](const auto& row) { return std::string(row.param.name); });

// OpenDocument, EPUB and Office files as Python's zipfile writes them: the
// "mimetype" member stored first, or "[Content_Types].xml".
TEST(KnownDocument, ZipDocumentsMadeByPython) {
  test::TempDir dir;
  const std::string script =
      "import sys, zipfile\n"
      "def make(path, members):\n"
      "    with zipfile.ZipFile(path, 'w') as z:\n"
      "        for name, data in members:\n"
      "            z.writestr(name, data, zipfile.ZIP_STORED if name == 'mimetype' else zipfile.ZIP_DEFLATED)\n"
      "d = sys.argv[1]\n"
      "make(d + '/a.odt', [('mimetype', 'application/vnd.oasis.opendocument.text'), ('content.xml', '<x/>')])\n"
      "make(d + '/b.epub', [('mimetype', 'application/epub+zip'), ('META-INF/container.xml', '<x/>')])\n"
      "make(d + '/c.docx', [('[Content_Types].xml', '<Types/>'), ('word/document.xml', '<x/>')])\n"
      "make(d + '/d.odt', [('content.xml', '<x/>')])\n";
  test::writeFile(dir / "make.py", script);
  ASSERT_EQ(test::run("python3 " + test::quote(dir / "make.py") + " " + test::quote(dir.path.string())), 0);
  EXPECT_TRUE(knownDocument("a.odt", test::readFile(dir / "a.odt")));
  EXPECT_TRUE(knownDocument("b.epub", test::readFile(dir / "b.epub")));
  EXPECT_TRUE(knownDocument("c.docx", test::readFile(dir / "c.docx")));
  EXPECT_FALSE(knownDocument("d.odt", test::readFile(dir / "d.odt")));
  EXPECT_FALSE(knownDocument("a.desktop", test::readFile(dir / "a.odt")));
}

// A link to a file is decided on the file: what it holds and whether it
// may be executed; a missing one by its name.
TEST(OpensWithoutAsking, DecidesOnTheFileItself) {
  test::TempDir dir;
  test::writeFile(dir / "paper.pdf", "%PDF-1.4\n");
  test::writeFile(dir / "runs.pdf", "%PDF-1.4\n");
  ::chmod((dir / "runs.pdf").c_str(), 0755);
  test::writeFile(dir / "evil.desktop", kDesktop);
  std::filesystem::create_directory(dir / "folder");
  EXPECT_TRUE(opensWithoutAsking(dir / "paper.pdf"));
  EXPECT_TRUE(opensWithoutAsking(dir / "folder"));
  EXPECT_TRUE(opensWithoutAsking(dir / "missing.pdf"));
  EXPECT_FALSE(opensWithoutAsking(dir / "runs.pdf"));
  EXPECT_FALSE(opensWithoutAsking(dir / "evil.desktop"));
  EXPECT_FALSE(opensWithoutAsking(dir / "missing.desktop"));
  EXPECT_FALSE(opensWithoutAsking("/dev/null"));
}

}  // namespace
}  // namespace velku
