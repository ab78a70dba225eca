/*
 * Tests the zip library's build, write and read functions: byte-exact header layout, ZIP64 counts
 * past 65,535 members, round trips through memory and through files, archives made by Python's
 * zipfile and by Info-ZIP zip, and a table of damaged archives that must each be refused with one
 * exact message. Small helpers wrap build and read in expectations and patch little-endian fields
 * at fixed offsets of a one-member archive; deflatedArchive turns a stored member into a deflated
 * one by patching its headers. Several tests shell out to unzip, python3 and zip, and to 7z only
 * when it is installed.
 */
#include <zlib.h>

#include <gtest/gtest.h>

#include "files/crc32.h"
#include "files/file.h"
#include "streams.h"
#include "support.h"
#include "zip/zip.h"

namespace velku::zip {

// Lets gtest print an entry as its name and size instead of dumping its whole data on a failed
// comparison.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "Entry{" << e.name << ", " << e.data.size() << " bytes}";
}
// Compares name and data only, so round trips are judged on content; the CRC is checked on its own
// through crcMatches.
bool operator==(const Entry& a, const Entry& b) { return a.name == b.name && a.data == b.data; }

namespace {

using test::TempDir;

// Reads the archive at a path, recording a failure together with its message, and returns whatever
// entries were filled.
std::vector<Entry> readOk(const std::string& path) {
  std::vector<Entry> entries;
  std::string err;
  EXPECT_TRUE(read(path, entries, err)) << err;
  return entries;
}

std::string buildOk(const std::vector<Entry>& entries) {
  std::string archive, err;
  EXPECT_TRUE(build("a.zip", entries, archive, err)) << err;
  return archive;
}

// Uses the in-memory form with "a.zip" as the name shown in messages; the read must fail and must
// give a non-empty message.
std::string readError(const std::string& bytes) {
  std::vector<Entry> entries;
  std::string err;
  EXPECT_FALSE(read(bytes, "a.zip", entries, err));
  EXPECT_FALSE(err.empty());
  return err;
}

// The same bytes read from a file; the path in the message is given back
// as "a.zip" so that both forms can be held to one expected text.
std::string readFileError(const std::string& bytes) {
  TempDir dir;
  const std::string path = dir / "a.zip";
  test::writeFile(path, bytes);
  std::vector<Entry> entries;
  std::string err;
  EXPECT_FALSE(read(path, entries, err));
  EXPECT_FALSE(err.empty());
  // Only a leading path is swapped for "a.zip"; a message that names the path anywhere else stays
  // as it is and will not match the expected text.
  if (err.starts_with(path)) err.replace(0, path.size(), "a.zip");
  return err;
}

// Writes v little-endian, as zip fields are stored: 0x0821 becomes the bytes 0x21, 0x08. The
// caller must keep at + 1 inside the string.
void set16(std::string& s, std::size_t at, unsigned v) {
  s[at] = char(v & 0xFF);
  s[at + 1] = char(v >> 8);
}
// Writes the low half first, so 0x12345678 lands as 78 56 34 12.
void set32(std::string& s, std::size_t at, std::uint32_t v) {
  set16(s, at, v & 0xFFFF);
  set16(s, at + 2, v >> 16);
}

// A short text, 5000 random bytes under a name with a space and a slash, and an empty member.
const std::vector<Entry> kSample = {{"map", "velku\n", 0}, {"docs/a b.pdf", test::randomBytes(5000, 1), 0},
                                    {"docs/empty", "", 0}};

// [writing] -----------------------------------------------------------------

TEST(ZipWrite, LaysOutHeadersByteForByte) {
  const std::string hi("hi");
  const std::uint32_t crc = crc32(hi.data(), 2);
  std::string c(4, '\0');
  set32(c, 0, crc);
  // The local header has 30 fixed bytes (signature, version 20, flags, method 0, time, date field
  // 0x0021, CRC, both sizes 2, name length 1, no extra), then "a" and "hi", so the central
  // directory starts at offset 33.
  const std::string local = std::string("PK\3\4\x14\0\0\0\0\0\0\0\x21\0", 14) + c +
                            std::string("\2\0\0\0\2\0\0\0\1\0\0\0", 12) + "a" + "hi";
  // The central header has 46 fixed bytes, adding version made by, comment length, disk,
  // attributes and local offset 0, so with the name it is 47 bytes long.
  const std::string central = std::string("PK\1\2\x14\0\x14\0\0\0\0\0\0\0\x21\0", 16) + c +
                              std::string("\2\0\0\0\2\0\0\0\1\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 26) + "a";
  // The end record counts 1 member on this disk and 1 in total, with a directory size of 0x2F = 47
  // and a directory offset of 0x21 = 33.
  const std::string end = std::string("PK\5\6\0\0\0\0\1\0\1\0\x2F\0\0\0\x21\0\0\0\0\0", 22);
  EXPECT_EQ(buildOk({{"a", "hi", 0}}), local + central + end);
}

TEST(ZipWrite, EmptyListGivesTheBareEndRecord) {
  const std::string archive = buildOk({});
  // With no members the end record's counts, size and offset are all zero, and reading it back
  // yields no entries rather than an error.
  EXPECT_EQ(archive, std::string("PK\5\6", 4) + std::string(18, '\0'));
  std::vector<Entry> entries;
  std::string err;
  EXPECT_TRUE(read(archive, "a.zip", entries, err)) << err;
  EXPECT_TRUE(entries.empty());
}

TEST(ZipWrite, SameEntriesGiveIdenticalFiles) { EXPECT_EQ(buildOk(kSample), buildOk(kSample)); }

bool hasZip64Records(const std::string& archive) {
  return archive.find(std::string("PK\6\6", 4)) != std::string::npos ||
         archive.find(std::string("PK\6\7", 4)) != std::string::npos;
}

// Up to 65,535 members the classic end record counts them and nothing of
// ZIP64 is written; one more and the ZIP64 end record and locator carry the
// count, which outside tools and the reader take from there.
TEST(ZipWrite, CountsPastTheClassicEndRecordWithZip64) {
  // Every member here shares the name "x", so the writer must accept duplicate names.
  std::vector<Entry> many(65535, Entry{"x", "", 0});
  std::string archive = buildOk(many);
  EXPECT_FALSE(hasZip64Records(archive));
  // Bytes 8 to 11 of the classic end record hold the per-disk and total counts, and both read
  // 0xFFFF = 65,535.
  EXPECT_EQ(archive.substr(archive.size() - 22, 12), std::string("PK\5\6\0\0\0\0\xFF\xFF\xFF\xFF", 12));
  many.push_back(Entry{"y", "last", 0});
  archive = buildOk(many);
  EXPECT_TRUE(hasZip64Records(archive));
  std::vector<Entry> back;
  std::string err;
  ASSERT_TRUE(read(archive, "a.zip", back, err)) << err;
  ASSERT_EQ(back.size(), 65536u);
  EXPECT_EQ(back.back(), many.back());

  TempDir dir;
  test::writeFile(dir / "many.zip", archive);
  // unzip -tq tests every member quietly and exits 0 only if all of them pass.
  EXPECT_EQ(test::run("unzip -tq " + test::quote(dir / "many.zip") + " > /dev/null"), 0);
  std::string out;
  EXPECT_EQ(test::run("python3 -c 'import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                      "assert z.testzip() is None; print(len(z.infolist()), z.read(\"y\").decode())' " +
                          test::quote(dir / "many.zip"),
                      out),
            0);
  EXPECT_EQ(out, "65536 last\n");
  if (test::run("command -v 7z > /dev/null") == 0) {
    EXPECT_EQ(test::run("7z t " + test::quote(dir / "many.zip") + " > /dev/null"), 0);
  }
}

TEST(ZipWrite, ReportsAnUnwritablePath) {
  TempDir dir;
  test::writeFile(dir / "file", "x");
  std::string err;
  // The parent "file" is a regular file, so no path beneath it can be created.
  EXPECT_FALSE(write(dir / "file/a.zip", kSample, err));
  EXPECT_EQ(err, "cannot write " + (dir / "file/a.zip"));
}

TEST(ZipWrite, PassesUnzipTestAndReadsBackInPython) {
  TempDir dir;
  std::string err;
  ASSERT_TRUE(write(dir / "ours.zip", kSample, err)) << err;
  EXPECT_EQ(test::run("unzip -tq '" + (dir / "ours.zip") + "' > /dev/null"), 0);
  // Python writes every member's bytes to a file named by its index.
  const std::string script =
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1])\n"
      "assert z.testzip() is None\n"
      "for i, info in enumerate(z.infolist()):\n"
      "    open(sys.argv[2] + '/' + str(i), 'wb').write(z.read(info))\n"
      "    print(info.filename)\n";
  test::writeFile(dir / "dump.py", script);
  // The script gets the archive and the folder to dump into, and its printed names go to "names"
  // so the member order can be checked.
  ASSERT_EQ(test::run("python3 '" + (dir / "dump.py") + "' '" + (dir / "ours.zip") + "' '" + dir.path.string() +
                      "' > '" + (dir / "names") + "'"),
            0);
  EXPECT_EQ(test::readFile(dir / "names"), "map\ndocs/a b.pdf\ndocs/empty\n");
  for (std::size_t i = 0; i < kSample.size(); ++i) EXPECT_EQ(test::readFile(dir / std::to_string(i)), kSample[i].data);
}

// Members written from references (bytes that stay where the caller keeps
// them) make the very file the owned entries make.
TEST(ZipWrite, ReferencesWriteTheSameFileAsEntries) {
  TempDir dir;
  std::vector<MemberRef> refs;
  // Each reference points at the sample's own bytes, and the two files must be identical.
  for (const Entry& e : kSample) refs.push_back(MemberRef{e.name, e.data});
  std::string err;
  ASSERT_TRUE(write(dir / "owned.zip", kSample, err)) << err;
  ASSERT_TRUE(write(dir / "refs.zip", refs, err)) << err;
  EXPECT_EQ(test::readFile(dir / "refs.zip"), test::readFile(dir / "owned.zip"));
}

// [reading our own] -----------------------------------------------------------

TEST(ZipRead, RoundTripsWhatItWrites) {
  TempDir dir;
  std::string err;
  ASSERT_TRUE(write(dir / "a.zip", kSample, err)) << err;
  const auto entries = readOk(dir / "a.zip");
  EXPECT_EQ(entries, kSample);
  for (const Entry& e : entries) EXPECT_TRUE(crcMatches(e)) << e;
  // CRC-32 of empty input is 0, so the empty member reads back with CRC 0.
  EXPECT_EQ(entries[2].crc, 0u);
}

// Members larger than the pieces the file form reads at a time, and the
// file that write makes is byte for byte the archive build makes.
TEST(ZipRead, RoundTripsLargeMembersThroughAFile) {
  TempDir dir;
  const std::vector<Entry> entries = {
      {"big", test::randomBytes((5u << 20) + 3, 2), 0}, {"small", "x", 0}, {"mid", test::randomBytes(300001, 3), 0}};
  std::string err;
  ASSERT_TRUE(write(dir / "a.zip", entries, err)) << err;
  // The archive write puts on disk must equal build's archive byte for byte, as well as reading
  // back to the same entries.
  EXPECT_EQ(test::readFile(dir / "a.zip"), buildOk(entries));
  EXPECT_EQ(readOk(dir / "a.zip"), entries);
}

TEST(ZipRead, ReportsAMismatchedCrcWithoutFailing) {
  std::string archive = buildOk({{"a", "hi", 0}});
  // The local header (30), the name "a" (1) and "hi" (2) put the central header at 33, and its CRC
  // field lies 16 bytes further in. The read still succeeds, and the mismatch shows only through
  // crcMatches.
  set32(archive, 30 + 1 + 2 + 16, 0x12345678);  // the central directory's CRC
  std::vector<Entry> entries;
  std::string err;
  ASSERT_TRUE(read(archive, "a.zip", entries, err)) << err;
  EXPECT_EQ(entries[0].data, "hi");
  EXPECT_FALSE(crcMatches(entries[0]));
}

TEST(ZipRead, FindsTheEndRecordBehindTrailingBytes) {
  const std::string archive = buildOk(kSample);
  std::vector<Entry> entries;
  std::string err;
  // These two counts pin the exact limit of the reader's backward search: 65,978 trailing bytes
  // still find the end record, while one more puts it out of reach.
  EXPECT_TRUE(read(archive + std::string(65978, 'x'), "a.zip", entries, err)) << err;
  EXPECT_EQ(readError(archive + std::string(65979, 'x')), "a.zip is not a zip archive");
}

// [reading other tools' archives] -------------------------------------------

TEST(ZipRead, ReadsPythonArchivesWithCommentsExtrasAndEveryLevel) {
  TempDir dir;
  const std::string script =
      "import sys, zipfile\n"
      "text = (b'the map of papers, ' * 4000) + bytes(range(256)) * 20\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "    z.comment = b'archive comment'\n"
      "    i = zipfile.ZipInfo('stored.txt'); i.comment = b'member comment'\n"
      "    i.extra = b'\\xca\\xfe\\x04\\x00abcd'\n"
      "    z.writestr(i, text, compress_type=zipfile.ZIP_STORED)\n"
      "    for level in range(10):\n"
      "        z.writestr('level%d.txt' % level, text, compress_type=zipfile.ZIP_DEFLATED, compresslevel=level)\n"
      "open(sys.argv[2], 'wb').write(text)\n";
  test::writeFile(dir / "make.py", script);
  ASSERT_EQ(test::run("python3 '" + (dir / "make.py") + "' '" + (dir / "py.zip") + "' '" + (dir / "text") + "'"), 0);
  const std::string text = test::readFile(dir / "text");
  const auto entries = readOk(dir / "py.zip");
  // One stored member plus ten deflated ones.
  ASSERT_EQ(entries.size(), 11u);
  EXPECT_EQ(entries[0].name, "stored.txt");
  for (std::size_t i = 1; i < 11; ++i) EXPECT_EQ(entries[i].name, "level" + std::to_string(i - 1) + ".txt");
  for (const Entry& e : entries) {
    EXPECT_EQ(e.data, text) << e;
    EXPECT_TRUE(crcMatches(e)) << e;
  }
}

TEST(ZipRead, ReadsInfoZipArchivesWithFoldersAndDataDescriptors) {
  TempDir dir;
  const std::string a = test::wordyText(100000, 5), b = test::randomBytes(3000, 6);
  std::filesystem::create_directories(dir.path / "tree/sub");
  test::writeFile(dir / "tree/a.txt", a);
  test::writeFile(dir / "tree/sub/b.bin", b);
  ASSERT_EQ(test::run("cd '" + dir.path.string() + "' && zip -qr tree.zip tree"), 0);
  // Streamed from a pipe, zip cannot seek back and writes data descriptors.
  ASSERT_EQ(test::run("cat '" + (dir / "tree/a.txt") + "' | zip -q - - | cat > '" + (dir / "stream.zip") + "'"), 0);
  const auto tree = readOk(dir / "tree.zip");
  std::map<std::string, std::string> got;
  for (const Entry& e : tree) got[e.name] = e.data;
  EXPECT_EQ(got, (std::map<std::string, std::string>{{"tree/a.txt", a}, {"tree/sub/b.bin", b}}));
  const auto stream = readOk(dir / "stream.zip");
  ASSERT_EQ(stream.size(), 1u);
  EXPECT_EQ(stream[0].name, "-");
  EXPECT_EQ(stream[0].data, a);
  // Byte 6 is the low byte of the local header's flags, and bit 3 (value 8) marks a data
  // descriptor.
  EXPECT_NE(test::readFile(dir / "stream.zip")[6] & 8, 0) << "expected the data-descriptor flag";
}

// [damaged archives] ----------------------------------------------------------

// One archive of a single deflated member "d" holding "hello hello hello".
std::string deflatedArchive() {
  const std::string data = "hello hello hello";
  const std::string packed = test::zlibDeflate(data, 9);
  std::string archive = buildOk({{"d", packed, 0}});
  // Method 8 (deflate) goes into the local header at offset 8 and into the central header at its
  // offset 10. The central uncompressed size at offset 24 becomes 17, the length of the text.
  set16(archive, 8, 8);
  set16(archive, 30 + 1 + packed.size() + 10, 8);
  set32(archive, 30 + 1 + packed.size() + 24, std::uint32_t(data.size()));
  return archive;
}

struct Damage {
  const char* name;
  std::string bytes;
  std::string message;
};

class ZipReadRejects : public testing::TestWithParam<Damage> {};

TEST_P(ZipReadRejects, WithItsMessage) {
  EXPECT_EQ(readError(GetParam().bytes), GetParam().message) << "in memory";
  EXPECT_EQ(readFileError(GetParam().bytes), GetParam().message) << "from a file";
}

std::vector<Damage> damaged() {
  // Local 30 + 1 + 4 = 35 and central 46 + 1 = 47, so the directory starts at 35 and the end
  // record at 82.
  const std::string one = buildOk({{"m", "data", 0}});  // local 35, central 47, end 22
  const std::size_t cd = 35, end = 35 + 47;
  std::vector<Damage> v;
  v.push_back({"Empty", "", "a.zip is empty"});
  v.push_back({"Text", "just some text\n", "a.zip is not a zip archive"});
  // Four bytes is the signature alone; 21 bytes is one short of a full end record.
  for (std::size_t n : {4, 21}) {
    std::string s = std::string("PK\5\6", 4) + std::string(n - 4, '\0');
    v.push_back({n == 4 ? "EndSignatureOnly" : "EndRecordCutShort", s, "a.zip is not a zip archive"});
  }
  auto patch32 = [&](const char* name, std::size_t at, std::uint32_t value, std::string message) {
    std::string s = one;
    set32(s, at, value);
    v.push_back({name, s, std::move(message)});
  };
  auto patch16 = [&](const char* name, std::size_t at, unsigned value, std::string message) {
    std::string s = one;
    set16(s, at, value);
    v.push_back({name, s, std::move(message)});
  };
  // end + 16 is the directory offset, end + 10 the total count, cd + 28 the name length, cd + 42
  // the local offset, cd + 20 the compressed size, cd + 10 the method, and 28 the local extra
  // length.
  patch32("DirectoryAtTheEnd", end + 16, std::uint32_t(one.size()), "central directory is out of range");
  patch32("DirectoryNear4GiB", end + 16, 0xFFFFFFF0, "central directory is out of range");
  patch16("MoreEntriesThanHeaders", end + 10, 2, "malformed central directory");
  patch32("WrongCentralSignature", cd, 0x12345678, "malformed central directory");
  patch16("NameRunsPastTheEnd", cd + 28, 0xFFFF, "malformed central directory");
  patch32("WrongLocalSignature", 0, 0x12345678, "malformed local header for m");
  patch32("LocalOffsetNear4GiB", cd + 42, 0xFFFFFFF0, "malformed local header for m");
  patch32("SizeNear4GiB", cd + 20, 0xFFFFFFFF, "entry data runs past the end: m");
  patch16("LocalExtraPastTheEnd", 28, 0xFFFF, "entry data runs past the end: m");
  patch16("Method12", cd + 10, 12, "m: unsupported compression method 12");
  {
    std::string s = buildOk({{"m", "\x07" "ata", 0}});  // 0x07: final block of the reserved type 3
    // Only the central method is changed, yet the error comes from deflate, so the reader decodes
    // by the central directory's method.
    set16(s, cd + 10, 8);
    v.push_back({"BadDeflate", s, "m: reserved block type"});
  }
  {
    std::string s = deflatedArchive();
    set32(s, s.size() - 22 - 47 + 24, 16);  // one byte less than it decodes to
    v.push_back({"DecodesPastItsSize", s, "d: decoded data is longer than expected"});
  }
  {
    // Two central headers for the same local header: a zip bomb's shape.
    std::string s = one.substr(0, end) + one.substr(cd, 47) + one.substr(end);
    // Both count fields become 2 and the directory size 94 = 2 × 47, so the archive is consistent
    // except that both headers point at local offset 0.
    set16(s, s.size() - 22 + 8, 2);
    set16(s, s.size() - 22 + 10, 2);
    set32(s, s.size() - 22 + 12, 94);
    v.push_back({"OverlappingMembers", s, "m: data overlaps another member"});
  }
  {
    // A ZIP64 locator whose end record is not where it points.
    std::string locator = std::string("PK\6\7", 4) + std::string(16, '\0');
    // The locator's total-disks field is set to 1 while its offset stays 0, pointing at the local
    // header; the locator sits between the directory and the end record.
    set32(locator, 16, 1);
    v.push_back({"Zip64LocatorPointsAstray", one.substr(0, end) + locator + one.substr(end),
                 "malformed ZIP64 end record"});
  }
  return v;
}

INSTANTIATE_TEST_SUITE_P(Archives, ZipReadRejects, testing::ValuesIn(damaged()),
                         [](const auto& row) { return row.param.name; });

// Python's zipfile writes the ZIP64 end record and locator for more than
// 65,535 members, with 0xFFFF in the classic count.
TEST(ZipRead, TakesTheCountFromPythonsZip64EndRecord) {
  TempDir dir;
  // 65,540 members push Python past the classic count, so it writes the ZIP64 records.
  ASSERT_EQ(test::run("python3 -c 'import sys, zipfile\n"
                      "with zipfile.ZipFile(sys.argv[1], \"w\") as z:\n"
                      "    for i in range(65540): z.writestr(\"d/%d\" % i, str(i))' " +
                      test::quote(dir / "py.zip")),
            0);
  const std::vector<Entry> entries = readOk(dir / "py.zip");
  ASSERT_EQ(entries.size(), 65540u);
  EXPECT_EQ(entries.back().name, "d/65539");
  EXPECT_EQ(entries.back().data, "65539");
}

// A ZIP64 extra field gives each 32-bit field that reads all ones, in the
// order uncompressed size, compressed size, offset; other extra fields may
// stand before it.
TEST(ZipRead, TakesSizesAndOffsetsFromZip64ExtraFields) {
  const std::string one = buildOk({{"m", "data", 0}});  // local 35, central 47, end 22
  const std::size_t cd = 35;
  std::string central = one.substr(cd, 47);
  set32(central, 20, 0xFFFFFFFF);
  set32(central, 24, 0xFFFFFFFF);
  set32(central, 42, 0xFFFFFFFF);
  // Field 0x5455 holds 1 byte, then field 0x0001 announces 24 bytes: three 8-byte values.
  std::string extra("\x55\x54\x01\0\x07\x01\0\x18\0", 9);  // a 1-byte time stamp field, then ZIP64
  // Uncompressed size 4, compressed size 4 and local offset 0, in the order the all-ones fields
  // require.
  for (std::uint64_t v : {4, 4, 0}) {
    std::string f(8, '\0');
    set32(f, 0, std::uint32_t(v));
    extra += f;
  }
  set16(central, 30, unsigned(extra.size()));
  std::string archive = one.substr(0, cd) + central + extra + one.substr(cd + 47);
  // The end record's directory size must grow by the inserted extra bytes, or the directory would
  // read as malformed.
  set32(archive, archive.size() - 22 + 12, std::uint32_t(47 + extra.size()));
  std::vector<Entry> entries;
  std::string err;
  ASSERT_TRUE(read(archive, "a.zip", entries, err)) << err;
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].data, "data");

  // A ZIP64 field too short for the values it must hold is refused.
  std::string cut = archive;
  // This skips the 5-byte first field and the ZIP64 field's 2-byte id to reach its size, which
  // becomes 8 while three values need 24. The extra length, the bytes and the directory size then
  // shrink by 16 to stay consistent.
  set16(cut, cd + 47 + 5 + 2, 8);
  set16(cut, cd + 30, unsigned(extra.size()) - 16);
  cut.erase(cd + 47 + extra.size() - 16, 16);
  set32(cut, cut.size() - 22 + 12, std::uint32_t(47 + extra.size() - 16));
  EXPECT_EQ(readError(cut), "malformed ZIP64 extra field for m");
}

TEST(ZipRead, ReadsDeflatedMembersAndDoesNotTrustTheirSize) {
  std::string s = deflatedArchive();
  std::vector<Entry> entries;
  std::string err;
  ASSERT_TRUE(read(s, "a.zip", entries, err)) << err;
  EXPECT_EQ(entries[0].data, "hello hello hello");
  entries.clear();
  // Only the central uncompressed size is patched to 0xFFFFFFFF; the data still decodes to 17
  // bytes.
  set32(s, s.size() - 22 - 47 + 24, 0xFFFFFFFF);  // claims 4 GiB
  ASSERT_TRUE(read(s, "a.zip", entries, err)) << err;
  EXPECT_EQ(entries[0].data, "hello hello hello");
  // A capacity under 1 MiB shows the reader did not reserve room from the claimed size.
  EXPECT_LT(entries[0].data.capacity(), std::size_t(1) << 20);
}

TEST(ZipRead, FileFormReportsMissingEmptyAndFolderPaths) {
  TempDir dir;
  test::writeFile(dir / "empty", "");
  std::vector<Entry> entries;
  std::string err;
  EXPECT_FALSE(read(dir / "missing", entries, err));
  EXPECT_EQ(err, "cannot read " + (dir / "missing"));
  EXPECT_FALSE(read(dir / "empty", entries, err));
  EXPECT_EQ(err, (dir / "empty") + " is empty");
  // A folder path fails with the same "cannot read" message as a missing one, not as an empty
  // archive.
  EXPECT_FALSE(read(dir.path.string(), entries, err));
  EXPECT_EQ(err, "cannot read " + dir.path.string());
}

}  // namespace
}  // namespace velku::zip
