// Open and Stop: finding the file, refusing what is not a readable data file, and the
// position block's life.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "btrieve_test_support.h"
#include "platform/btrieve/status.h"

namespace wl::btrieve {
namespace {

using fixture::FileSpec;
using fixture::KeySpec;
using fixture::SegmentSpec;
using testing::Caller;
using testing::TempDir;
using testing::WriteFixtureFile;

// Every record is 30 bytes, with a single 24-byte string key at offset 0.
FileSpec TextSpec() {
  FileSpec spec;
  spec.pageSize = 512;
  spec.recordLength = 30;
  spec.keys.push_back(KeySpec{{SegmentSpec{0, 24, KeyType::kString}}, true, false, false});
  return spec;
}

// Pads text with blanks to the 30-byte record length; longer text is cut.
std::string Record(const std::string& text) {
  std::string record = text;
  record.resize(30, ' ');
  return record;
}

// Writes raw bytes. The temporary stream closes at the end of the statement, so the file is
// complete before any open.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string FirstRecord(Caller& caller) {
  if (caller.Get(kOpGetFirst) != kStatusOk) return "<none>";
  return std::string(caller.record.begin(), caller.record.end());
}

TEST(OpenTest, BadPathsAndForeignFilesAnswerTheirStatus) {
  TempDir dir;
  WriteBytes(dir.File("EMPTY.DAT"), "");
  WriteBytes(dir.File("TEXT.DAT"), std::string(4096, 'x'));
  std::string v7(4096, '\0');
  v7.replace(0, 2, "FC");
  v7[0x08] = 0x00, v7[0x09] = 0x10, v7[0x4A] = 0x00, v7[0x4B] = 0x07;
  WriteBytes(dir.File("V7.DAT"), v7);
  std::filesystem::create_directory(dir.File("SUBDIR"));
  // A named pipe, like the directory, must answer file not found, so only regular files open.
  ASSERT_EQ(::mkfifo(dir.File("PIPE.DAT").c_str(), 0600), 0);

  const struct {
    std::string path;
    std::int16_t status;
  } cases[] = {
      {dir.File("MISSING.DAT"), kStatusFileNotFound},
      {dir.File("NODIR/WL01.TBL"), kStatusFileNotFound},
      {"", kStatusInvalidFileName},
      {"      ", kStatusInvalidFileName},
      {dir.File("SUBDIR"), kStatusFileNotFound},
      {dir.File("PIPE.DAT"), kStatusFileNotFound},
      {dir.File("EMPTY.DAT"), kStatusNotBtrieveFile},
      {dir.File("TEXT.DAT"), kStatusNotBtrieveFile},
      {dir.File("V7.DAT"), kStatusNotBtrieveFile},
  };
  // After every refused open, the block holds no file and Get First answers file not open.
  for (const auto& c : cases) {
    Caller caller;
    EXPECT_EQ(caller.Open(c.path), c.status) << "\"" << c.path << "\"";
    EXPECT_EQ(caller.Get(kOpGetFirst), kStatusFileNotOpen) << c.path;
  }
}

TEST(OpenTest, PathEndsAtTrailingBlanksSoBlanksInsideWork) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("OLD DATA"));
  std::string path = WriteFixtureFile(dir, "OLD DATA/WL01.TBL", TextSpec(), {Record("ONE")});
  Caller caller;
  // One trailing blank is trimmed, while the blank inside "OLD DATA" stays part of the path.
  ASSERT_EQ(caller.Open(path + " "), kStatusOk);
  EXPECT_EQ(FirstRecord(caller), Record("ONE"));
}

TEST(OpenTest, NamesThatDifferOnlyInCaseAreFound) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("old"));
  WriteFixtureFile(dir, "old/wl01.tbl", TextSpec(), {Record("ONE")});
  // Mixed-case spellings, and one with backslash separators, must all reach old/wl01.tbl.
  for (const std::string& name :
       {dir.File("old/WL01.TBL"), dir.File("OLD/Wl01.Tbl"), dir.Path() + "\\OLD\\WL01.TBL"}) {
    Caller caller;
    EXPECT_EQ(caller.Open(name), kStatusOk) << name;
  }
}

TEST(OpenTest, ReadOnlyFilesOpenAndAreNeverWritten) {
  TempDir dir;
  std::string path =
      WriteFixtureFile(dir, "RO.DAT", TextSpec(), {Record("B"), Record("A"), Record("B")});
  // Read-only for everyone. The bytes read before and after the walk must match exactly.
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  auto contents = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::string before = contents();
  Caller caller;
  ASSERT_EQ(caller.Open(path), kStatusOk);
  std::int16_t status = 0;
  EXPECT_EQ(testing::WalkKey(caller, 0, &status).size(), 3u);
  EXPECT_EQ(contents(), before);
}

TEST(OpenTest, UnreadableFileAnswersAccessDenied) {
  // The check depends on permissions, which do not stop the root user.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every file; no permission test possible";
  TempDir dir;
  std::string path = WriteFixtureFile(dir, "SECRET.DAT", TextSpec(), {Record("A")});
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  Caller caller;
  EXPECT_EQ(caller.Open(path), kStatusAccessDenied);
}

TEST(OpenTest, OpeningAgainIntoTheSameBlockReplacesTheFile) {
  TempDir dir;
  std::string first = WriteFixtureFile(dir, "A.DAT", TextSpec(), {Record("FIRST")});
  std::string second = WriteFixtureFile(dir, "B.DAT", TextSpec(), {Record("SECOND")});
  Caller caller;
  Caller other;
  ASSERT_EQ(caller.Open(first), kStatusOk);
  ASSERT_EQ(other.Open(first), kStatusOk);
  // Opening the second file into caller's block must leave other, opened on the first file,
  // untouched.
  ASSERT_EQ(caller.Open(second), kStatusOk);
  EXPECT_EQ(FirstRecord(caller), Record("SECOND"));
  EXPECT_EQ(FirstRecord(other), Record("FIRST"));
  // A failed open leaves the block's file as it was.
  EXPECT_EQ(caller.Open(dir.File("NONE.DAT")), kStatusFileNotFound);
  EXPECT_EQ(FirstRecord(caller), Record("SECOND"));
}

TEST(OpenTest, StopReleasesEveryFile) {
  TempDir dir;
  std::string path = WriteFixtureFile(dir, "A.DAT", TextSpec(), {Record("A")});
  Caller a;
  Caller b;
  ASSERT_EQ(a.Open(path), kStatusOk);
  ASSERT_EQ(b.Open(path), kStatusOk);
  // The stop block is zeroed and holds no file, yet Stop must still close the files of both
  // callers.
  std::vector<std::uint8_t> stopBlock(kPositionBlockSize, 0), data(10, 0), key(129, ' ');
  std::int16_t length = 10;
  EXPECT_EQ(BTRCALL(kOpStop, stopBlock.data(), data.data(), &length, key.data(), 128, 0),
            kStatusOk);
  EXPECT_EQ(a.Get(kOpGetFirst), kStatusFileNotOpen);
  EXPECT_EQ(b.Get(kOpGetFirst), kStatusFileNotOpen);
  // Stopping with nothing open is fine too.
  EXPECT_EQ(BTRCALL(kOpStop, stopBlock.data(), data.data(), &length, key.data(), 128, 0),
            kStatusOk);
}

TEST(OpenTest, ForeignOrZeroedBlockHoldsNoFile) {
  Caller caller;
  EXPECT_EQ(caller.Get(kOpGetFirst), kStatusFileNotOpen);
  std::vector<std::uint8_t> block;
  EXPECT_EQ(caller.Stat(&block), kStatusFileNotOpen);
  // A block of all 0xFF bytes names no open file either.
  caller.position.assign(kPositionBlockSize, 0xFF);
  EXPECT_EQ(caller.Get(kOpGetGreaterOrEqual), kStatusFileNotOpen);
}

}  // namespace
}  // namespace wl::btrieve
