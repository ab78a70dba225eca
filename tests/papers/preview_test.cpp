// PDF pages as pictures: the page size pdfinfo reports, ink where the text
// is, the bound on a page zoomed far in, and a refusal with its reason.
#include "papers/preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>

#include "papers_pdfs.h"
#include "support.h"

namespace velku {
namespace {

// Checks the page size against pdfinfo's "Page size" line, the picture's size at scale 2, the
// share of dark pixels, and that a page past the last is refused.
TEST(PdfPages, RendersEachPageAtItsSizeWithInk) {
  test::MadePdfs pdfs;
  const std::string bytes = test::readFile(pdfs.text);
  PdfPages pdf;
  std::string err, info;
  ASSERT_TRUE(pdf.open(bytes, err)) << err;
  EXPECT_EQ(pdf.pages(), 3);
  ASSERT_EQ(test::run("pdfinfo " + test::quote(pdfs.text), info), 0);
  std::smatch size;
  ASSERT_TRUE(std::regex_search(info, size, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)")));
  double w = 0, h = 0;
  ASSERT_TRUE(pdf.pageSize(1, w, h));
  EXPECT_DOUBLE_EQ(w, std::stod(size[1]));
  EXPECT_DOUBLE_EQ(h, std::stod(size[2]));
  PagePicture picture;
  ASSERT_TRUE(pdf.render(1, 2.0, picture, err)) << err;
  // The picture is the page size times the scale, rounded up: 595.5 points at scale 2 gives 1191
  // pixels.
  EXPECT_EQ(picture.width, int(std::ceil(w * 2)));
  EXPECT_EQ(picture.height, int(std::ceil(h * 2)));
  // A pixel counts as dark when its lowest byte, one channel of the packed value, is under 128.
  const auto dark = std::count_if(picture.pixels.begin(), picture.pixels.end(),
                                  [](std::uint32_t p) { return (p & 0xFF) < 128; });
  EXPECT_GT(dark, 100);                                  // the words
  // Fewer than one pixel in twenty may be dark.
  EXPECT_LT(dark, std::ptrdiff_t(picture.pixels.size() / 20));  // on a white page
  // With three pages, 3 is past the last index, since render counts pages from 0.
  EXPECT_FALSE(pdf.render(3, 1.0, picture, err));
  EXPECT_EQ(err, "no such page");
}

TEST(PdfPages, PageZoomedFarInStaysWithinItsBound) {
  test::MadePdfs pdfs;
  const std::string bytes = test::readFile(pdfs.text);
  PdfPages pdf;
  std::string err;
  ASSERT_TRUE(pdf.open(bytes, err)) << err;
  PagePicture picture;
  // At scale 1000 the page would be far larger than the bound; it may pass kMaxPagePixels by at
  // most 1% for rounding.
  ASSERT_TRUE(pdf.render(0, 1000.0, picture, err)) << err;
  EXPECT_LE(std::uint64_t(picture.width) * std::uint64_t(picture.height), kMaxPagePixels * 101 / 100);
}

// A refused open puts its reason in err: "encrypted" for the locked copy and "damaged" for the
// half.
TEST(PdfPages, EncryptedAndDamagedSayWhy) {
  test::MadePdfs pdfs;
  PdfPages pdf;
  std::string err;
  const std::string locked = test::readFile(pdfs.encrypted);
  EXPECT_FALSE(pdf.open(locked, err));
  EXPECT_EQ(err, "encrypted");
  const std::string half = test::readFile(pdfs.damaged);
  EXPECT_FALSE(pdf.open(half, err));
  EXPECT_EQ(err, "damaged");
}

}  // namespace
}  // namespace velku
