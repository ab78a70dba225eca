#include <gtest/gtest.h>

#include "app/files.h"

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

TEST(FileHelpers, SlurpReadsRegularFilesOnly) {
  std::string bytes = "left alone";
  EXPECT_FALSE(slurpFile("/nonexistent/file", bytes));
  EXPECT_FALSE(slurpFile("/tmp", bytes));
  EXPECT_TRUE(slurpFile(std::string(VELKU_SOURCE_DIR) + "/tests/app/fixtures/usage.txt", bytes));
  EXPECT_TRUE(bytes.starts_with("velku mapper 0.1.0"));
}

}  // namespace
}  // namespace velku
