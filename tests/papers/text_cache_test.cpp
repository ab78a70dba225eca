// The text cache: reuse on a second reading, refusal of damaged, foreign
// and misplaced files, and the bound.
#include "papers/text_cache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "files/crc32.h"
#include "papers/doc_index.h"
#include "papers_pdfs.h"
#include "support.h"
#include "zip/zip.h"

namespace velku {
namespace {

using test::readFile;
using test::TempDir;

// Two pages of short text, stored as a cache entry and as the content of a file made for another
// document.
DocText sample() {
  DocText t;
  t.pages = 2;
  t.pieces = {{1, "one"}, {2, "two"}};
  return t;
}

// The first indexing extracts once and stores the text; the second finds it by the bytes' CRC and
// size and extracts nothing, giving the same text and folded form.
TEST(TextCache, SecondIndexingReadsNothing) {
  test::MadePdfs pdfs;
  TempDir prefs;
  const TextCache cache(prefs / "index/");
  const SharedBytes bytes(readFile(pdfs.text));
  // The extraction count is shared by the process, so the test compares the rise across calls.
  const std::uint64_t before = extractionCount();
  const SearchDoc first = indexDocument("pages.pdf", bytes, &cache);
  EXPECT_EQ(extractionCount(), before + 1);
  const SearchDoc second = indexDocument("pages.pdf", bytes, &cache);
  EXPECT_EQ(extractionCount(), before + 1);
  EXPECT_EQ(second.text, first.text);
  EXPECT_EQ(second.folded, first.folded);
  EXPECT_EQ(first.text.pieces.size(), 3u);
  const std::uint32_t crc = crc32(bytes.data(), bytes.size());
  // The cache file is named for the CRC and size of the document's bytes.
  EXPECT_TRUE(std::filesystem::exists(cache.fileFor(crc, bytes.size())));
}

// A failed extraction's note is stored as well, so the second indexing gives the same note with no
// new extraction.
TEST(TextCache, NoteIsKeptAndGivenAgain) {
  test::MadePdfs pdfs;
  TempDir prefs;
  const TextCache cache(prefs / "index/");
  const SharedBytes bytes(readFile(pdfs.encrypted));
  const std::uint64_t before = extractionCount();
  EXPECT_EQ(indexDocument("paper.pdf", bytes, &cache).note, "paper.pdf: cannot read its text: encrypted");
  EXPECT_EQ(indexDocument("paper.pdf", bytes, &cache).note, "paper.pdf: cannot read its text: encrypted");
  EXPECT_EQ(extractionCount(), before + 1);
}

struct BadFile {
  const char* label;
  // make turns the good cache file's bytes into a bad one.
  std::string (*make)(const std::string& good);
};

class BadCacheFiles : public ::testing::TestWithParam<BadFile> {};

// The file stored for "cached words" holds the sample instead, then is spoilt. load must refuse
// it, indexing must extract again, and the rebuilt file must load as the text just extracted.
TEST_P(BadCacheFiles, AreIgnoredAndRebuilt) {
  TempDir prefs;
  const TextCache cache(prefs / "index/");
  const std::string bytes = "cached words";
  const std::uint32_t crc = crc32(bytes.data(), bytes.size());
  std::string err;
  ASSERT_TRUE(cache.store(crc, bytes.size(), sample(), "", err)) << err;
  const std::string file = cache.fileFor(crc, bytes.size());
  test::writeFile(file, GetParam().make(readFile(file)));
  DocText t;
  std::string reason;
  EXPECT_FALSE(cache.load(crc, bytes.size(), t, reason));
  const std::uint64_t before = extractionCount();
  const SearchDoc doc = indexDocument("a.txt", SharedBytes(bytes), &cache);
  EXPECT_EQ(extractionCount(), before + 1);
  ASSERT_EQ(doc.text.pieces.size(), 1u);
  EXPECT_EQ(doc.text.pieces[0].text, bytes);
  EXPECT_TRUE(cache.load(crc, bytes.size(), t, reason));
  EXPECT_EQ(t, doc.text);
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadCacheFiles,
    ::testing::Values(BadFile{"Empty", [](const std::string&) { return std::string(); }},
                      BadFile{"Cut", [](const std::string& g) { return g.substr(0, g.size() - 3); }},
                      BadFile{"FlippedText",
                              [](const std::string& g) {
                                std::string s = g;
                                // Flips the lowest bit of the sixth byte from the end.
                                s[s.size() - 6] ^= 1;
                                return s;
                              }},
                      BadFile{"Foreign", [](const std::string&) { return std::string("%PDF-1.4 not ours"); }},
                      BadFile{"OtherDocument",
                              [](const std::string&) {
                                // A well-formed file for CRC 0x12345678 and size 12, placed under
                                // this key's name; the size matches, since "cached words" is 12
                                // bytes, so only the CRC inside tells them apart.
                                return encodeCacheFile(0x12345678, 12, sample(), "");
                              }}),
    [](const auto& row) { return std::string(row.param.label); });

// The bound holds three files. Files 1, 2 and 3 are set to 9, 8 and 7 hours ago, then 1 is loaded.
// Storing 4 must drop 2, now the one used longest ago.
TEST(TextCache, BoundDropsTheFilesUsedLongestAgo) {
  TempDir prefs;
  const std::string big(4000, 'w');
  DocText t;
  t.pieces = {{0, big}};
  // Every entry holds the same text, so each file has this size.
  const std::uint64_t fileSize = encodeCacheFile(1, 1, t, "").size();
  const TextCache cache(prefs / "index/", fileSize * 3);
  std::string err;
  // Larger than the whole bound, yet it must stay, since the cache counts and removes only its own
  // files.
  test::writeFile(prefs / "index/keep-me.txt", std::string(100000, 'x'));  // not the cache's
  for (std::uint32_t i = 1; i <= 3; ++i) {
    ASSERT_TRUE(cache.store(i, 1, t, "", err)) << err;
    // The write time is used as the time of last use, set here as 10 - i hours ago.
    std::filesystem::last_write_time(cache.fileFor(i, 1),
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(10 - i));
  }
  DocText back;
  std::string reason;
  // Loading marks the file as just used.
  ASSERT_TRUE(cache.load(1, 1, back, reason));  // 1 is now the latest used
  ASSERT_TRUE(cache.store(4, 1, t, "", err)) << err;
  EXPECT_TRUE(std::filesystem::exists(cache.fileFor(1, 1)));
  EXPECT_FALSE(std::filesystem::exists(cache.fileFor(2, 1)));
  EXPECT_TRUE(std::filesystem::exists(cache.fileFor(3, 1)));
  EXPECT_TRUE(std::filesystem::exists(cache.fileFor(4, 1)));
  EXPECT_TRUE(std::filesystem::exists(prefs / "index/keep-me.txt"));
}

}  // namespace
}  // namespace velku
