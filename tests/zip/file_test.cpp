/*
 * Tests reading a whole file into a string, and writing a file so that it is either replaced in
 * full or left as it was. Each test works in its own temporary folder. Write tests check the
 * folder listing, so a leftover temporary would show. Failures are checked both for the false
 * result and for the exact "cannot read" or "cannot write" message naming the path.
 */
#include <sys/resource.h>

#include "support.h"
#include "zip/file.h"

namespace velku {
namespace {

using test::TempDir;

TEST(ReadWholeFile, ReadsEveryByte) {
  TempDir dir;
  // A trailing CR LF and a zero byte check that every byte comes back as written, with no
  // translation and no stop at the NUL.
  const std::string bytes = test::randomBytes(300000, 1) + std::string("\r\n\0", 3);
  test::spit(dir / "f", bytes);
  std::string got, err;
  ASSERT_TRUE(readWholeFile(dir / "f", got, err)) << err;
  EXPECT_EQ(got, bytes);
  // Reading into the same string again must leave it empty, so the earlier 300000 bytes are
  // replaced, not appended to.
  test::spit(dir / "empty", "");
  ASSERT_TRUE(readWholeFile(dir / "empty", got, err)) << err;
  EXPECT_EQ(got, "");
}

TEST(ReadWholeFile, RefusesMissingFilesAndFolders) {
  TempDir dir;
  std::string got, err;
  EXPECT_FALSE(readWholeFile(dir / "missing", got, err));
  EXPECT_EQ(err, "cannot read " + (dir / "missing"));
  EXPECT_FALSE(readWholeFile(dir.path().string(), got, err));
  EXPECT_EQ(err, "cannot read " + dir.path().string());
}

TEST(WriteFileAtomic, CreatesAndReplaces) {
  TempDir dir;
  std::string err;
  ASSERT_TRUE(writeFileAtomic(dir / "f", "first", err)) << err;
  ASSERT_TRUE(writeFileAtomic(dir / "f", "second", err)) << err;
  EXPECT_EQ(test::slurp(dir / "f"), "second");
  EXPECT_EQ(dir.listing(), "f");
}

TEST(WriteFileAtomic, WritesPiecesInOrder) {
  TempDir dir;
  const std::string large = test::randomBytes(3u << 20, 4);
  // An empty piece and a 3 MiB piece (3u << 20 = 3145728 bytes) check that pieces are joined
  // whatever their size.
  const std::string_view pieces[] = {"head", "", large, "tail", std::string_view("\0\r\n", 3)};
  std::string err;
  ASSERT_TRUE(writeFileAtomic(dir / "f", pieces, err)) << err;
  EXPECT_EQ(test::slurp(dir / "f"), "head" + large + "tail" + std::string("\0\r\n", 3));
  EXPECT_EQ(dir.listing(), "f");
}

// Each way of failing below also fails for root, who ignores permissions.
// The old file must survive unchanged and no temporary file may remain.
TEST(WriteFileAtomic, FailureLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  test::spit(dir / "f", "old");
  std::filesystem::create_directory(dir / "f.tmp");  // the temporary's name is taken
  std::string err;
  EXPECT_FALSE(writeFileAtomic(dir / "f", "new", err));
  EXPECT_EQ(err, "cannot write " + (dir / "f"));
  EXPECT_EQ(test::slurp(dir / "f"), "old");
  // The listing holds only the old file and the blocking folder, so nothing else was created.
  EXPECT_EQ(dir.listing(), "f f.tmp");
}

TEST(WriteFileAtomic, FailsWhenTheFolderIsAFile) {
  TempDir dir;
  test::spit(dir / "file", "x");
  std::string err;
  EXPECT_FALSE(writeFileAtomic(dir / "file/f", "new", err));
  EXPECT_EQ(err, "cannot write " + (dir / "file/f"));
  EXPECT_EQ(dir.listing(), "file");
}

TEST(WriteFileAtomic, FailsWhenTheTargetIsAFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "d/inside");
  std::string err;
  EXPECT_FALSE(writeFileAtomic(dir / "d", "new", err));
  EXPECT_EQ(err, "cannot write " + (dir / "d"));
  EXPECT_EQ(dir.listing(), "d");
}

TEST(WriteFileAtomic, WriteCutShortByAFileSizeLimit) {
  TempDir dir;
  test::spit(dir / "f", "old");
  rlimit saved{};
  // The old limit is saved and restored before any result is checked, so a failed check cannot
  // leave later tests limited to 4096 bytes.
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string err;
  const bool ok = writeFileAtomic(dir / "f", std::string(100000, 'n'), err);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
  EXPECT_FALSE(ok);
  EXPECT_EQ(err, "cannot write " + (dir / "f"));
  EXPECT_EQ(test::slurp(dir / "f"), "old");
  EXPECT_EQ(dir.listing(), "f");
}

}  // namespace
}  // namespace velku
