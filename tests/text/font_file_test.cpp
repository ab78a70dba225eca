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

// Two faces of one file share its bytes, read whole only when asked for;
// the bytes are the file's.
TEST_F(FontFileTest, OneFileIsReadOnceForEveryFaceOfIt) {
  std::string err;
  ASSERT_TRUE(a.open(library, test::kSerif, err)) << err;
  ASSERT_TRUE(b.open(library, test::kSerif, err)) << err;
  EXPECT_EQ(a.data, nullptr);
  EXPECT_TRUE(a.sameFileAs(b));
  EXPECT_EQ(a.bytes().size(), std::filesystem::file_size(test::kSerif));
  (void)b.bytes();
  EXPECT_EQ(a.data, b.data);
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
  (void)a.bytes();
  test::writeFile(path, test::readFile(test::kMono));
  ASSERT_TRUE(b.open(library, path, err)) << err;
  (void)b.bytes();
  EXPECT_NE(a.data, b.data);
  EXPECT_EQ(b.bytes().size(), std::filesystem::file_size(test::kMono));
  EXPECT_STREQ(a.ft->family_name, "DejaVu Serif");
  EXPECT_STREQ(b.ft->family_name, "DejaVu Sans Mono");
  test::writeFile(path, "");
  EXPECT_FALSE(a.open(library, path, err));
  EXPECT_EQ(err, "cannot read font: " + path);
}

// A face reads its file as it needs glyphs and tables: one cut short or
// rewritten in place under it gives wrong glyphs or none, never a crash.
TEST_F(FontFileTest, AFaceOutlivesItsFileChangingUnderIt) {
  const std::string path = test::writeTemp("changing.ttf", test::readFile(test::kSerif));
  std::string err;
  ASSERT_TRUE(a.open(library, path, err)) << err;
  const auto use = [&] {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, "Reading notes", -1, 0, -1);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(a.font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    for (unsigned i = 0; i < count; ++i) (void)FT_Load_Glyph(a.ft, info[i].codepoint, FT_LOAD_DEFAULT);
    for (FT_UInt glyph = 0; glyph < 400; glyph += 7) (void)FT_Load_Glyph(a.ft, glyph, FT_LOAD_DEFAULT);
    hb_buffer_destroy(buffer);
  };
  FT_Set_Pixel_Sizes(a.ft, 0, 16);
  const std::string mono = test::readFile(test::kMono);
  for (const std::string& now : {mono, mono.substr(0, mono.size() / 3), std::string(), std::string(9000, 'x')}) {
    test::writeFile(path, now);
    use();
  }
  EXPECT_STREQ(a.ft->family_name, "DejaVu Serif");
}

}  // namespace
}  // namespace velku
