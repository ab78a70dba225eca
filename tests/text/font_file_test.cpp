#include "text/font_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_home.h"

namespace velku {
namespace {

class FontFileTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(FT_Init_FreeType(&library), 0); }
  void TearDown() override {
    a.close();
    b.close();
    FT_Done_FreeType(library);
  }
  FT_Library library = nullptr;
  FontFile a, b;
};

// Two faces of one file share its bytes; the bytes are the file's.
TEST_F(FontFileTest, OneFileIsReadOnceForEveryFaceOfIt) {
  std::string err;
  ASSERT_TRUE(a.open(library, test::kSerif, err)) << err;
  ASSERT_TRUE(b.open(library, test::kSerif, err)) << err;
  EXPECT_EQ(a.data, b.data);
  EXPECT_EQ(a.bytes().size(), std::filesystem::file_size(test::kSerif));
  EXPECT_EQ(a.bytes().substr(0, 4), std::string_view("\0\1\0\0", 4));
  b.close();
  EXPECT_EQ(b.bytes().size(), 0u);
  EXPECT_GT(a.bytes().size(), 0u);
}

// A file written anew at the same path is read anew, also while a face
// still holds the old bytes.
TEST_F(FontFileTest, AFileRewrittenIsReadAgain) {
  const std::string path = test::writeTemp("rewritten.ttf", test::readFile(test::kSerif));
  std::string err;
  ASSERT_TRUE(a.open(library, path, err)) << err;
  test::writeFile(path, test::readFile(test::kMono));
  ASSERT_TRUE(b.open(library, path, err)) << err;
  EXPECT_NE(a.data, b.data);
  EXPECT_EQ(b.bytes().size(), std::filesystem::file_size(test::kMono));
  EXPECT_STREQ(a.ft->family_name, "DejaVu Serif");
  EXPECT_STREQ(b.ft->family_name, "DejaVu Sans Mono");
  test::writeFile(path, "");
  EXPECT_FALSE(a.open(library, path, err));
  EXPECT_EQ(err, "cannot read font: " + path);
}

}  // namespace
}  // namespace velku
