#include "export/pdf_face.h"

#include <algorithm>

#include <zlib.h>

#include <gtest/gtest.h>

#include "export/pdf_print.h"
#include "helpers.h"
#include "text/paragraph_lines.h"

namespace velku {
namespace {

// A zlib stream inflated to its size.
std::string inflated(const std::string& packed, std::size_t size) {
  std::string out(size, '\0');
  uLongf length = static_cast<uLongf>(size);
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                 reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size())) != Z_OK)
    return "(not a zlib stream)";
  out.resize(length);
  return out;
}

class FaceTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&library), 0); }
  void TearDown() override {
    face.close();
    FT_Done_FreeType(library);
  }
  void open(const std::string& path) {
    std::string err;
    ASSERT_TRUE(face.open(library, path, "F1", "VelkuSerif", err)) << err;
  }
  std::string written() {
    Writer w;
    for (int i = 0; i < 5; ++i) w.reserve();
    face.type0Obj = 1, face.cidObj = 2, face.descObj = 3, face.fileObj = 4, face.cmapObj = 5;
    if (face.file.isOpen()) face.subset();
    face.write(w);
    return w.out;
  }
  FT_Library library = nullptr;
  Face face;
};

struct LoadFailure {
  const char* name;
  std::string content;  // written to the font file; "-" for no file at all
  const char* message;
};

class FaceLoad : public FaceTest, public testing::WithParamInterface<LoadFailure> {};

TEST_P(FaceLoad, ReportsUnusableFile) {
  test::TempDir dir;
  const std::string path = dir.file("font.ttf");
  if (GetParam().content != "-") test::writeFile(path, GetParam().content);
  std::string err;
  EXPECT_FALSE(face.open(library, path, "F1", "VelkuSerif", err));
  EXPECT_EQ(err, GetParam().message + path);
}

INSTANTIATE_TEST_SUITE_P(
    Files, FaceLoad,
    testing::Values(LoadFailure{"Missing", "-", "cannot read font: "},
                    LoadFailure{"Empty", "", "cannot read font: "},
                    LoadFailure{"NotAFont", "this is not a font file", "not a usable font: "},
                    LoadFailure{"BrokenCollection", std::string("ttcf\0\1\0\0garbage", 15),
                                "not a usable font: "},
                    // FreeType reads a web font, HarfBuzz does not: every
                    // character would be a box.
                    LoadFailure{"Woff", test::woffOf(test::readFile(test::serifFont)),
                                "not a usable font: "}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(FaceTest, FolderIsUnreadable) {
  test::TempDir dir;
  std::string err;
  EXPECT_FALSE(face.open(library, dir.path.string(), "F1", "VelkuSerif", err));
  EXPECT_EQ(err, "cannot read font: " + dir.path.string());
}

TEST_F(FaceTest, EmptyPathIsUnreadable) {
  std::string err;
  EXPECT_FALSE(face.open(library, "", "F1", "VelkuSerif", err));
  EXPECT_EQ(err, "cannot read font: ");
}

TEST_F(FaceTest, ShapesOneHexDigitQuadPerGlyph) {
  open(test::serifFont);
  const PdfRun run = face.shape("mum");
  ASSERT_EQ(run.tj.size(), 2u + 12u) << run.tj;
  EXPECT_EQ(run.tj.front(), '<');
  EXPECT_EQ(run.tj.substr(1, 4), run.tj.substr(9, 4));  // both m are one glyph
  EXPECT_EQ(face.widths.size(), 2u);
  EXPECT_FLOAT_EQ(run.width, 2 * face.widths.begin()->second + std::next(face.widths.begin())->second);
}

TEST_F(FaceTest, KerningBecomesTjAdjustment) {
  open(test::serifFont);
  const PdfRun run = face.shape("AV");
  // <A glyph> kern <V glyph>: the adjustment sits between two hex strings.
  ASSERT_EQ(run.tj.front(), '<');
  const std::size_t close = run.tj.find('>');
  ASSERT_EQ(close, 5u) << run.tj;
  const std::size_t open = run.tj.find(" <");
  ASSERT_NE(open, std::string::npos) << run.tj;
  const double kern = std::stod(run.tj.substr(close + 1, open - close - 1));
  EXPECT_GT(kern, 0);
  int nominal = 0;
  for (const auto& [glyph, width] : face.widths) nominal += width;
  EXPECT_NEAR(run.width, nominal - kern, 0.01);
}

TEST_F(FaceTest, ShapingTwiceAddsNothing) {
  open(test::serifFont);
  face.shape("word");
  const auto widths = face.widths;
  const auto unicode = face.unicode;
  face.shape("word");
  EXPECT_EQ(face.widths, widths);
  EXPECT_EQ(face.unicode, unicode);
}

TEST_F(FaceTest, EmptyTextShapesToNothing) {
  open(test::serifFont);
  const PdfRun run = face.shape("");
  EXPECT_EQ(run.tj, "");
  EXPECT_EQ(run.width, 0);
  EXPECT_TRUE(face.widths.empty());
}

TEST_F(FaceTest, LigatureStandsForItsWholeCluster) {
  open(test::serifFont);
  face.shape("office");
  // "ffi" (or "ff" and "i", or "f", "fi") must read back as the letters.
  std::u32string back;
  for (const auto& [glyph, chars] : face.unicode) back += chars;
  std::u32string sorted = back;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, U"ceffio");
  EXPECT_LT(face.unicode.size(), 6u) << "the font set no ligature";
}

TEST_F(FaceTest, MissingCharacterIsGlyphZeroMappedToItself) {
  open(test::serifFont);
  face.shape("\xF0\x9F\x98\x80");  // U+1F600, not in the font
  ASSERT_EQ(face.unicode.count(0), 1u);
  EXPECT_EQ(face.unicode[0], U"\U0001F600");
  EXPECT_NE(face.toUnicode().find("<0000> <D83DDE00>\n"), std::string::npos);
}

TEST_F(FaceTest, CombiningMarksPairWithTheirGlyphs) {
  open(test::serifFont);
  face.shape("q\xCC\x81");  // q + combining acute: no precomposed glyph exists
  std::u32string all;
  for (const auto& [glyph, chars] : face.unicode) all += chars;
  EXPECT_EQ(all.size(), 2u);
}

// Printed text is wrapped from paragraphs shaped whole where it goes beyond
// Latin; the lines must be those that shaping every stretch alone gives,
// at every width, with the fallback faces taking part.
TEST_F(FaceTest, WrapsAsShapingEveryStretchAlone) {
  open(test::serifFont);
  PdfFallbacks fallbacks(library);
  face.fallbacks = &fallbacks;
  class Alone : public LineMeasure {
   public:
    Alone(Face& f, float size) : face_(f), size_(size) {}
    void paragraph(std::string_view para) override { para_ = para; }
    float width(std::size_t from, std::size_t to) override {
      return face_.shape(para_.substr(from, to - from)).width * size_ / 1000;
    }

   private:
    Face& face_;
    float size_;
    std::string_view para_;
  };
  const std::string texts[] = {
      "مقدمة في Wave (2nd ed.) الخوارزميات 12",
      "ฉันกินข้าว AVAT 中文，中文。📚 x",
      "नमस्ते स्त्री αβγ да שלום 3.5",
  };
  for (const std::string& text : texts) {
    for (float width = 12; width <= 160; width += 7) {
      Alone alone(face, 10);
      const std::vector<ParagraphLine> expected = velku::wrapParagraphs(text, width, alone);
      EXPECT_EQ(wrapParagraphs(face, 10, text, width), expected) << text << " at " << width;
    }
  }
}

// A run as text: each piece's face, rise, span and glyphs.
std::string describe(const PdfRun& run) {
  std::string out = std::to_string(run.width) + ":" + run.tj;
  for (const PdfPiece& p : run.pieces)
    out += " | " + (p.face ? p.face->resName : "?") + " " + std::to_string(p.rise) + " " + p.actualText +
           (p.continuesSpan ? "+" : "") + " " + p.tj + " " + std::to_string(p.pictures.size());
  return out;
}

// Printed lines come from a store of shaped texts, where a paragraph
// measured whole is found again when it is printed as one line. Whatever
// was asked before, and however many texts have come and gone, a line
// must print as shaping it afresh does.
TEST_F(FaceTest, KeptRunsPrintAsShapingAfresh) {
  open(test::serifFont);
  PdfFallbacks fallbacks(library);
  face.fallbacks = &fallbacks;
  Face fresh;
  std::string err;
  ASSERT_TRUE(fresh.open(library, test::serifFont, "F1", "VelkuSerif", err)) << err;
  PdfFallbacks freshFallbacks(library);
  fresh.fallbacks = &freshFallbacks;
  const std::string texts[] = {
      "Reading notes", "فكرة 📚 نموذج 0", "נתונים מודל 1", "Paper: \u200Fمقدمة في الخوارزميات\u200F (2nd ed.)",
      "\u2067שלום\u2069 hello", "123", "AVAT 中文，中文。",
  };
  const auto check = [&](const std::string& text, const char* when) {
    for (const ParagraphLine& line : wrapParagraphs(face, 10, text, 1000)) {
      const std::string expected = describe(fresh.shape(line.text, line.direction, line.levels));
      EXPECT_EQ(describe(face.run(line.text, line.direction, line.levels)), expected) << text << " " << when;
    }
  };
  for (const std::string& text : texts) check(text, "measured first");
  // Enough other texts to send the first ones through both generations of the store.
  for (int i = 0; i < 10000; ++i) (void)face.glyphs("filler " + std::to_string(i) + " שלום");
  for (const std::string& text : texts) check(text, "after many others");
  fresh.close();
}

TEST(Utf8, DecodesLeniently) {
  EXPECT_EQ(decodeUtf8("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), U"A\u00E9\u20AC\U0001F600");
  EXPECT_EQ(decodeUtf8("\xC3"), U"\u0003");        // cut off: uses what is there
  EXPECT_EQ(decodeUtf8("\x80"), std::u32string(1, 0x80));  // stray continuation byte
}

TEST_F(FaceTest, WidthArrayGroupsConsecutiveGlyphs) {
  face.widths = {{3, 600}, {4, 500}, {10, 700}};
  EXPECT_EQ(face.widthArray(), "3 [ 600 500 ] 10 [ 700 ] ");
}

TEST_F(FaceTest, ToUnicodeComesInBlocksOfAHundred) {
  for (std::uint32_t g = 1; g <= 250; ++g) face.unicode[g] = std::u32string(1, 0x40 + g);
  const std::string cmap = face.toUnicode();
  const auto at100 = cmap.find("100 beginbfchar\n<0001> <0041>\n");
  ASSERT_NE(at100, std::string::npos);
  const auto second = cmap.find("100 beginbfchar\n<0065> <00A5>\n", at100 + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_NE(cmap.find("50 beginbfchar\n<00C9> <0109>\n", second), std::string::npos);
  std::size_t blocks = 0;
  for (auto at = cmap.find("beginbfchar"); at != std::string::npos; at = cmap.find("beginbfchar", at + 1))
    ++blocks;
  EXPECT_EQ(blocks, 3u);
}

TEST_F(FaceTest, ToUnicodeWritesLigatureAsItsLetters) {
  face.unicode[7] = U"ffl";
  EXPECT_NE(face.toUnicode().find("1 beginbfchar\n<0007> <00660066006C>\nendbfchar\n"),
            std::string::npos);
}

TEST_F(FaceTest, UnusedFaceIsWrittenWithEmptyTables) {
  open(test::serifFont);
  const std::string out = written();
  EXPECT_NE(out.find("/DW 600 /W [ ] /CIDToGIDMap /Identity >>"), std::string::npos);
  const std::string cmap = face.toUnicode();
  EXPECT_EQ(cmap.size(), 234u + 62u);
  EXPECT_EQ(cmap.substr(234), "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
}

TEST_F(FaceTest, TrueTypeIsWrittenAsCidFontType2) {
  open(test::serifFont);
  face.shape("A");
  const std::string out = written();
  const std::string name = face.baseName();
  ASSERT_EQ(name.size(), 7u + 10u);
  EXPECT_EQ(name.substr(6), "+VelkuSerif");
  EXPECT_EQ(out.find("1 0 obj\n<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding "
                     "/Identity-H /DescendantFonts [ 2 0 R ] /ToUnicode 5 0 R >>\nendobj\n"),
            0u);
  EXPECT_NE(out.find("2 0 obj\n<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name + " "
                     "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> "
                     "/FontDescriptor 3 0 R /DW 600 /W [ "),
            std::string::npos);
  EXPECT_NE(out.find("/CIDToGIDMap /Identity >>"), std::string::npos);
  EXPECT_NE(out.find("/ItalicAngle 0 /Ascent "), std::string::npos);
  EXPECT_NE(out.find("/CapHeight 700 /StemV 80 /FontFile2 4 0 R >>"), std::string::npos);
  // The font program alone is compressed; the ToUnicode map stays plain.
  const std::string packed = flate(face.bytes);
  ASSERT_FALSE(packed.empty());
  EXPECT_LT(packed.size(), face.bytes.size());
  EXPECT_NE(out.find("4 0 obj\n<< /Filter /FlateDecode /Length1 " + std::to_string(face.bytes.size()) +
                     " /Length " + std::to_string(packed.size()) + " >>\nstream\n" + packed +
                     "\nendstream"),
            std::string::npos);
  EXPECT_EQ(inflated(packed, face.bytes.size()), face.bytes);
  EXPECT_NE(out.find("5 0 obj\n<<  /Length "), std::string::npos);
  EXPECT_NE(out.find("begincmap"), std::string::npos);
}

TEST_F(FaceTest, CffIsWrittenAsCidFontType0) {
  // Only the first four bytes decide the kind; no OpenType CFF font ships
  // with the test machine, so the bytes stand in for one.
  face.bytes = "OTTO and the rest of a font";
  face.psName = "VelkuMono";
  EXPECT_TRUE(face.isCff());
  const std::string out = written();
  EXPECT_NE(out.find("/Subtype /CIDFontType0 /BaseFont /" + face.baseName() + " "), std::string::npos);
  EXPECT_EQ(out.find("/CIDToGIDMap"), std::string::npos);
  EXPECT_NE(out.find("/FontFile3 4 0 R"), std::string::npos);
  const std::string packed = flate(face.bytes);
  EXPECT_NE(out.find("4 0 obj\n<< /Filter /FlateDecode /Subtype /OpenType /Length " +
                     std::to_string(packed.size()) + " >>\nstream\n" + packed),
            std::string::npos);
  EXPECT_EQ(inflated(packed, 27), "OTTO and the rest of a font");
  face.bytes = "OTTO";  // too short to be one
  EXPECT_FALSE(face.isCff());
}

TEST_F(FaceTest, CollectionIsEmbeddedAsItsFirstFace) {
  test::TempDir dir;
  const std::string path = dir.file("serif.ttc");
  test::writeFile(path, test::collectionOf(test::readFile(test::serifFont)));
  open(path);
  const PdfRun fromCollection = face.shape("Wayfarer office AV");
  face.subset();
  EXPECT_NE(face.bytes.substr(0, 4), "ttcf");
  EXPECT_FALSE(face.isCff());

  Face plain;
  std::string err;
  ASSERT_TRUE(plain.open(library, test::serifFont, "F2", "VelkuMono", err)) << err;
  const PdfRun fromFont = plain.shape("Wayfarer office AV");
  EXPECT_EQ(fromCollection.tj, fromFont.tj);
  EXPECT_EQ(fromCollection.width, fromFont.width);
  plain.close();
}

// The subset holds the glyphs used and the missing glyph, numbered anew in
// the order of their old numbers, each with its own outline; the width
// array and the ToUnicode map use the new numbers.
TEST_F(FaceTest, SubsetNumbersTheGlyphsUsedAnew) {
  open(test::serifFont);
  face.shape("Wayfarer");
  face.subset();
  const std::string whole = test::readFile(test::serifFont);
  EXPECT_LT(face.bytes.size(), whole.size() / 10);
  FT_Face sub = nullptr;
  ASSERT_EQ(FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(face.bytes.data()),
                               static_cast<FT_Long>(face.bytes.size()), 0, &sub), 0);
  EXPECT_EQ(sub->num_glyphs, static_cast<FT_Long>(face.widths.size() + 1));  // and .notdef
  EXPECT_EQ(face.embeddedNumber(0), 0u);
  std::uint32_t expect = 0;
  std::string widths = "1 [ ";
  for (const auto& [glyph, width] : face.widths) {
    const std::uint32_t now = face.embeddedNumber(glyph);
    EXPECT_EQ(now, ++expect) << glyph;
    widths += std::to_string(width) + " ";
    ASSERT_EQ(FT_Load_Glyph(sub, now, FT_LOAD_NO_SCALE), 0) << glyph;
    ASSERT_EQ(FT_Load_Glyph(face.file.ft, glyph, FT_LOAD_NO_SCALE), 0);
    const short points = face.file.ft->glyph->outline.n_points;
    ASSERT_EQ(FT_Load_Glyph(sub, now, FT_LOAD_NO_SCALE), 0);
    EXPECT_GT(sub->glyph->outline.n_points, 0) << glyph;
    EXPECT_EQ(sub->glyph->outline.n_points, points) << glyph;
  }
  EXPECT_EQ(face.widthArray(), widths + "] ");
  const std::uint32_t y = FT_Get_Char_Index(face.file.ft, 'y');
  EXPECT_NE(face.toUnicode().find("<" + hex4(face.embeddedNumber(y)) + "> <0079>"), std::string::npos);
  EXPECT_EQ(face.toUnicode().find("<" + hex4(y) + "> <0079>"), std::string::npos);
  FT_Done_Face(sub);
}

// The glyphs of a page's text lines take their face's new numbers; the
// rest of the page is untouched.
TEST_F(FaceTest, PagesTakeTheNewNumbers) {
  open(test::serifFont);
  const PdfRun run = face.shape("Way");
  face.subset();
  std::string page = "BT\n/F1 12 Tf\n/Span << /ActualText <FEFF0057> >> BDC\n[" + run.tj +
                     "] TJ\nEMC\n/F9 12 Tf\n[<0041>] TJ\nET\n";
  std::string expect = page;
  std::string renumbered;
  for (char c : run.tj) renumbered += c;
  for (const auto& [glyph, width] : face.widths) {
    const std::size_t at = expect.find(hex4(glyph), expect.find("[<"));
    ASSERT_NE(at, std::string::npos);
    expect.replace(at, 4, hex4(face.embeddedNumber(glyph)));
  }
  renumberGlyphs(page, {&face});
  EXPECT_EQ(page, expect);
  EXPECT_NE(page.find("<FEFF0057>"), std::string::npos);
  EXPECT_NE(page.find("[<0041>] TJ"), std::string::npos);  // a face not given is left alone
}

// What copying gives back: clusters that are not one glyph for one
// character carry their text in a span of their own.
TEST_F(FaceTest, ClustersNotOneToOneCarryTheirText) {
  open(test::serifFont);
  const PdfRun plain = face.shape("plain");
  ASSERT_EQ(plain.pieces.size(), 1u);
  EXPECT_EQ(plain.pieces[0].actualText, "");
  EXPECT_EQ(plain.pieces[0].tj, plain.tj);
  const PdfRun lig = face.shape("office");
  std::vector<std::string> spans;
  for (const PdfPiece& p : lig.pieces)
    if (!p.actualText.empty()) spans.push_back(p.actualText);
  ASSERT_EQ(spans.size(), 1u);
  EXPECT_TRUE(spans[0] == "FEFF006600660069" || spans[0] == "FEFF00660066" || spans[0] == "FEFF00660069")
      << spans[0];
  EXPECT_EQ(lig.tj, "");
  const PdfRun marks = face.shape("e\xCC\x81\xCC\xA3");  // e, acute, dot below
  ASSERT_FALSE(marks.pieces.empty());
  EXPECT_EQ(marks.pieces[0].actualText, "FEFF006503010323");
}

}  // namespace
}  // namespace velku

namespace velku {
namespace {

// The glyph numbers of a run's pieces, from their hex quads.
std::vector<std::uint32_t> glyphsOf(const PdfRun& run) {
  std::vector<std::uint32_t> out;
  for (const PdfPiece& p : run.pieces)
    for (std::size_t at = p.tj.find('<'); at != std::string::npos; at = p.tj.find('<', at + 1))
      for (std::size_t k = at + 1; k + 4 <= p.tj.size() && p.tj[k] != '>'; k += 4)
        out.push_back(static_cast<std::uint32_t>(std::stoul(p.tj.substr(k, 4), nullptr, 16)));
  return out;
}

struct PrintedCluster {
  const char* name;
  std::string text;
};

class FaceCluster : public FaceTest, public testing::WithParamInterface<PrintedCluster> {};

// A cluster the face lacks is printed whole from one fallback face that has
// every character of it: no glyph is the missing-glyph box.
TEST_P(FaceCluster, PrintsWithoutBoxesFromOneFace) {
  PdfFallbacks fallbacks(library);
  open(test::monoFont);
  face.fallbacks = &fallbacks;
  const PdfRun run = face.shape(GetParam().text);
  ASSERT_FALSE(run.pieces.empty());
  for (const PdfPiece& p : run.pieces) EXPECT_EQ(p.face, run.pieces.front().face);
  const std::vector<std::uint32_t> glyphs = glyphsOf(run);
  ASSERT_FALSE(glyphs.empty());
  for (std::uint32_t g : glyphs) EXPECT_NE(g, 0u);
}

INSTANTIATE_TEST_SUITE_P(Clusters, FaceCluster,
                         testing::Values(PrintedCluster{"TamilO", "\u0BAA\u0BCA"},
                                         PrintedCluster{"TamilU", "\u0BAA\u0BC1"},
                                         PrintedCluster{"TamilII", "\u0BB5\u0BC0"},
                                         PrintedCluster{"TamilPulli", "\u0BAA\u0BCD"},
                                         PrintedCluster{"EnclosingCircle", "a\u20DD"}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velku
