// Stat: the file and key specifications, never past the data length, and never a count the
// file cannot hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "btrieve_test_support.h"
#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/bytes.h"
#include "platform/btrieve/file_layout.h"
#include "platform/btrieve/status.h"
#include "util/bytes.h"

namespace wl::btrieve {

using util::ReadU16;
using util::ReadU32;

namespace {

using fixture::FileSpec;
using fixture::KeySpec;
using fixture::SegmentSpec;
using testing::Caller;
using testing::TempDir;
using testing::WriteFixtureFile;

// Writes a fixture table of `records` rows, each 102 bytes of 'x', with 1024-byte pages and two
// keys: key 0 in two string segments (offset 0, 24 bytes; offset 24, 10 bytes) and key 1 in one
// zero-terminated segment (offset 34, 16 bytes). That makes three segment specifications, which
// the Stat tests below count on.
std::string OpenFileOf(const TempDir& dir, int records) {
  FileSpec spec;
  spec.pageSize = 1024;
  spec.recordLength = 102;
  KeySpec key0{{SegmentSpec{0, 24, KeyType::kString}, SegmentSpec{24, 10, KeyType::kString}},
               true,
               false,
               false};
  KeySpec key1{{SegmentSpec{34, 16, KeyType::kZstring}}, true, true, false};
  spec.keys = {key0, key1};
  std::vector<std::string> rows(static_cast<std::size_t>(records), std::string(102, 'x'));
  return WriteFixtureFile(dir, "WL04.TBL", spec, rows);
}

// Reads a 16-bit value low byte first, so bytes 0x05 0x01 give 261. The indexing is unchecked, so
// at + 1 must lie inside the block.
int U16(const std::vector<std::uint8_t>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8);
}

TEST(StatTest, ReportsFileAndKeySpecificationsWithTheCountAtBytesSixToNine) {
  TempDir dir;
  Caller caller;
  ASSERT_EQ(caller.Open(OpenFileOf(dir, 261)), kStatusOk);
  std::vector<std::uint8_t> block;
  ASSERT_EQ(caller.Stat(&block, 80), kStatusOk);
  // A 16-byte file specification, then one 16-byte specification for each of the three segments:
  // 16 + 48 = 64.
  EXPECT_EQ(caller.dataLength, 16 + 3 * 16);
  EXPECT_EQ(U16(block, 0), 102);
  EXPECT_EQ(U16(block, 2), 1024);
  EXPECT_EQ(U16(block, 4), 2);
  // 261 is 0x0105, so the four count bytes read 05 01 00 00, low byte first.
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin() + 6, block.begin() + 10),
            (std::vector<std::uint8_t>{0x05, 0x01, 0x00, 0x00}));
  // Key 0 segment 0: position 1 (one-based), length 24, duplicates + segmented.
  EXPECT_EQ(U16(block, 16), 1);
  EXPECT_EQ(U16(block, 18), 24);
  // Only these two flag bits are checked; other bits of the flag word may also be set.
  EXPECT_EQ(U16(block, 20) & 0x11, 0x11);
  EXPECT_EQ(U16(block, 32), 25);  // segment 1
  EXPECT_EQ(U16(block, 48), 35);  // key 1
  // Byte 10 of each segment specification holds its key type; key 1's only segment starts at byte
  // 48.
  EXPECT_EQ(block[48 + 10], static_cast<std::uint8_t>(KeyType::kZstring));
  // Everything past the 64 bytes Stat reported must still hold 0xEE, the fill it may not touch.
  EXPECT_TRUE(
      std::all_of(block.begin() + 64, block.end(), [](std::uint8_t b) { return b == 0xEE; }));
}

TEST(StatTest, NeverWritesPastTheDataLength) {
  TempDir dir;
  Caller caller;
  ASSERT_EQ(caller.Open(OpenFileOf(dir, 256)), kStatusOk);
  std::vector<std::uint8_t> block;
  // The 48-byte block of the old program holds the file and two of the three segments.
  ASSERT_EQ(caller.Stat(&block, 48), kStatusOk);
  // 48 = 16 for the file plus two 16-byte segments. The third segment is dropped, yet the status
  // stays Ok.
  EXPECT_EQ(caller.dataLength, 48);
  // 256 is 0x0100, a zero low byte with a one above it, so this reads 256 only if bytes 6 and 7
  // are in low-high order.
  EXPECT_EQ(U16(block, 6), 256);
  EXPECT_TRUE(
      std::all_of(block.begin() + 48, block.end(), [](std::uint8_t b) { return b == 0xEE; }));
  // Too short for the file specification itself.
  EXPECT_EQ(caller.Stat(&block, 8), kStatusDataBufferLength);
  EXPECT_TRUE(
      std::all_of(block.begin() + 8, block.end(), [](std::uint8_t b) { return b == 0xEE; }));
}

TEST(StatTest, ACountTheFilesPagesCannotHoldIsDamage) {
  TempDir dir;
  const std::string path = OpenFileOf(dir, 261);
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> clean{std::istreambuf_iterator<char>(in), {}};
  BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(clean);
  ASSERT_EQ(opened.status, kStatusOk) << opened.reason;
  // The page capacity bounds the count. The cases probe one past it and the 32-bit maximum, both
  // refused with kStatusIoError, against exactly the capacity and zero, both accepted.
  const std::uint64_t capacity = opened.file->PageCapacity();
  ASSERT_GE(capacity, 261u);
  // Keeps capacity + 1 inside 32 bits, so the second case does not wrap around to zero.
  ASSERT_LT(capacity, 0xFFFFFFFFu);

  const struct {
    std::uint32_t count;
    std::int16_t status;
  } cases[] = {
      {0xFFFFFFFFu, kStatusIoError},
      {static_cast<std::uint32_t>(capacity) + 1, kStatusIoError},
      {static_cast<std::uint32_t>(capacity), kStatusOk},
      {0, kStatusOk},
  };
  for (const auto& c : cases) {
    // Each case patches a fresh copy of the clean bytes, so no earlier count lingers in the file.
    std::vector<std::uint8_t> bytes = clean;
    WriteSwapped32(bytes.data() + 0x1A, c.count);
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    Caller caller;
    ASSERT_EQ(caller.Open(path), kStatusOk) << c.count;
    std::vector<std::uint8_t> block;
    EXPECT_EQ(caller.Stat(&block), c.status) << c.count;
    if (c.status == kStatusOk) {
      EXPECT_EQ(ReadU32(block.data() + 6), c.count);
    } else {
      // A failed Stat leaves the caller's buffer alone.
      EXPECT_TRUE(
          std::all_of(block.begin(), block.end(), [](std::uint8_t b) { return b == 0xEE; }));
    }
  }
}

TEST(StatTest, DamagedDataPagesLeaveTheCountAsTheHeaderHasIt) {
  TempDir dir;
  const std::string path = OpenFileOf(dir, 261);
  std::vector<std::uint8_t> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(bytes);
  ASSERT_EQ(opened.status, kStatusOk) << opened.reason;
  const std::size_t pageSize = opened.file->Facts().pageSize;
  // Every data page wiped: no record can be read, yet the header still knows how many there were.
  for (std::size_t page = 1; page * pageSize < bytes.size(); ++page) {
    // Page 0 is skipped because the loop starts at 1. Only pages whose usage word has the data bit
    // are zeroed; every other page is left as it was.
    if (ReadU16(bytes.data() + page * pageSize + layout::kPageUsage) & layout::kPageDataBit)
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(page * pageSize), pageSize, 0);
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  Caller caller;
  ASSERT_EQ(caller.Open(path), kStatusOk);
  std::vector<std::uint8_t> block;
  ASSERT_EQ(caller.Stat(&block), kStatusOk);
  // The count comes from the header, not from counting records on the wiped pages.
  EXPECT_EQ(ReadU32(block.data() + 6), 261u);
}

TEST(StatTest, EmptyFileCountsZero) {
  TempDir dir;
  Caller caller;
  ASSERT_EQ(caller.Open(OpenFileOf(dir, 0)), kStatusOk);
  std::vector<std::uint8_t> block;
  ASSERT_EQ(caller.Stat(&block), kStatusOk);
  // Joins the two 16-bit halves into the full 32-bit count.
  EXPECT_EQ(U16(block, 6) | (U16(block, 8) << 16), 0);
}

}  // namespace
}  // namespace wl::btrieve
