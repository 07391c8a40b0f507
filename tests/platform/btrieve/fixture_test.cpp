// The fixture writer against a real engine-made file of the same shape.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "btrieve_test_support.h"
#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/cursor.h"
#include "platform/btrieve/status.h"

namespace wl::btrieve {
namespace {

using fixture::FileSpec;
using fixture::KeySpec;
using fixture::SegmentSpec;

// The whole file as bytes. This is empty if the file cannot be opened.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Byte ranges that hold write counters, which differ between any two writers.
bool IsCounter(std::size_t offset) {
  // Only offsets 4 and 5 within each 512-byte page are ignored. 512 is the sample's page size.
  std::size_t inPage = offset % 512;
  return inPage == 4 || inPage == 5;
}

// Skipped, not failed, when the sample file is not installed.
TEST(FixtureTest, WritesTheSameBytesAsTheEngineForTheSameRecords) {
  std::string sample = std::string(WL_SHARED_DIR) + "/btrieve-samples/MBBSEMU.DAT";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "real samples not found: " << sample;

  // The sample's records in insertion order: key 3 is an autoincrement.
  testing::Caller caller;
  ASSERT_EQ(caller.Open(sample), kStatusOk);
  std::int16_t status = 0;
  // Walking the autoincrement key returns the records in the order they were inserted, which is
  // the order `BuildFixture` is given them.
  std::vector<std::string> records = testing::WalkKey(caller, 3, &status);
  ASSERT_EQ(records.size(), 4u);

  // Mirrors the sample's layout: 74-byte records, with keys on bytes 2–33, 34–37, 38–69 and 70–73.
  FileSpec spec;
  spec.pageSize = 512;
  spec.recordLength = 74;
  spec.keys = {
      KeySpec{{SegmentSpec{2, 32, KeyType::kZstring}}, true, false, false},
      KeySpec{{SegmentSpec{34, 4, KeyType::kInteger}}, false, true, false},
      KeySpec{{SegmentSpec{38, 32, KeyType::kZstring}}, true, true, false},
      KeySpec{{SegmentSpec{70, 4, KeyType::kAutoIncrement}}, false, false, false},
  };
  std::vector<std::uint8_t> written;
  fixture::FixtureStatus built = fixture::BuildFixture(spec, records, {}, &written);
  ASSERT_TRUE(built.ok) << built.message;

  std::vector<std::uint8_t> real = ReadAll(sample);
  // The sizes must match first, or the byte loop below would read past the end of `written`.
  ASSERT_EQ(written.size(), real.size());
  std::vector<std::size_t> differences;
  for (std::size_t i = 0; i < real.size(); ++i) {
    if (written[i] != real[i] && !IsCounter(i)) differences.push_back(i);
  }
  std::string listing;
  // At most 40 differing offsets are listed, and the full count is printed alongside.
  for (std::size_t i = 0; i < differences.size() && i < 40; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "  0x%04zx: engine %02x, fixture %02x\n", differences[i],
                  real[differences[i]], written[differences[i]]);
    listing += line;
  }
  EXPECT_TRUE(differences.empty()) << differences.size() << " bytes differ:\n" << listing;
}

}  // namespace
}  // namespace wl::btrieve

namespace wl::btrieve {
namespace {

// Every key's records, in that key's order, read through the cursor.
std::vector<std::vector<std::string>> ReadAllKeys(std::vector<std::uint8_t> bytes,
                                                  std::int16_t* status) {
  // `bytes` is taken by value and moved into the file. `status` starts as the open status. After
  // that, any walk or read that ends in something other than end of file overwrites it, so a clean
  // file reports ok.
  std::vector<std::vector<std::string>> out;
  BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(std::move(bytes));
  *status = opened.status;
  if (opened.status != kStatusOk) return out;
  for (std::size_t k = 0; k < opened.file->Facts().keys.size(); ++k) {
    out.emplace_back();
    Cursor cursor(*opened.file, static_cast<int>(k));
    std::vector<std::uint8_t> record;
    std::int16_t s = cursor.First();
    while (s == kStatusOk) {
      // Cleared so that each read starts from an empty buffer.
      record.clear();
      s = opened.file->ReadRecord(cursor.Slot(), &record);
      if (s != kStatusOk) break;
      out.back().emplace_back(record.begin(), record.end());
      s = cursor.Next();
    }
    if (s != kStatusEndOfFile) *status = s;
  }
  return out;
}

TEST(FixtureTest, SixXFilesReadBackAsTheFiveXFileOfTheSameRecords) {
  // Folds lowercase ASCII to uppercase, for example 'a' (97) to 'A' (65). Every other byte maps to
  // itself.
  fixture::AcsSpec upper{"UPPER", {}};
  for (int i = 0; i < 256; ++i)
    upper.table[i] = static_cast<std::uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
  KeySpec text{{SegmentSpec{0, 12, KeyType::kString}}, true, false, false};
  KeySpec number{{SegmentSpec{12, 4, KeyType::kInteger}}, false, false, false};
  KeySpec folded{{SegmentSpec{0, 6, KeyType::kZstring, false, false, true},
                  SegmentSpec{12, 4, KeyType::kUnsignedBinary, true}},
                 true,
                 false,
                 true};
  struct Shape {
    const char* name;
    FileSpec spec;
    int records;
  };
  // The shapes cover an empty file, a file of 2000 records on 512-byte pages, variable-length
  // records, and a key under the folding sequence.
  const Shape shapes[] = {
      {"empty", FileSpec{4096, 158, {text, number}, false, {}}, 0},
      {"many tables", FileSpec{512, 158, {text, number}, false, {}}, 2000},
      {"variable", FileSpec{1024, 16, {number, text}, true, {}}, 300},
      {"collating sequence", FileSpec{2048, 40, {text, folded}, false, upper}, 500},
  };
  for (const Shape& shape : shapes) {
    std::vector<std::string> records;
    for (int i = 0; i < shape.records; ++i) {
      std::string record(shape.spec.recordLength, ' ');
      // Every third record is uppercase. i=0 gives "VEH100", and i=1 gives "veh107" because
      // (1×7)%97 = 7. Values repeat every 97 records, so the text key holds duplicates.
      std::string value = (i % 3 ? "veh" : "VEH") + std::to_string(100 + (i * 7) % 97);
      record.replace(0, value.size(), value);
      for (int b = 0; b < 4; ++b)
        record[12 + b] = static_cast<char>((i >> (8 * b)) & 0xFF);
      if (shape.spec.variableLength)
        record.append(static_cast<std::size_t>((i * 53) % 2500), static_cast<char>('a' + i % 26));
      records.push_back(record);
    }
    std::vector<std::uint8_t> v5, v6;
    // Same records and shuffle settings for both builds, so only the format differs.
    ASSERT_TRUE(
        fixture::BuildFixture(shape.spec, records, {fixture::PhysicalOrder::kShuffled, 4}, &v5).ok);
    fixture::FixtureStatus built = fixture::BuildFixture(
        shape.spec, records, {fixture::PhysicalOrder::kShuffled, 4, fixture::FileFormat::kV6}, &v6);
    ASSERT_TRUE(built.ok) << shape.name << ": " << built.message;
    ASSERT_EQ(v6[0], 'F') << shape.name;

    std::int16_t v5Status = 0, v6Status = 0;
    // Both files are read through the cursor, so the 6.x file must give every key's records in the
    // same order as the 5.x file.
    auto expected = ReadAllKeys(v5, &v5Status);
    auto actual = ReadAllKeys(v6, &v6Status);
    ASSERT_EQ(v5Status, kStatusOk) << shape.name;
    ASSERT_EQ(v6Status, kStatusOk) << shape.name;
    EXPECT_EQ(actual, expected) << shape.name;
    // Key 0 of the 5.x file reaches every record, including zero records for the empty shape.
    EXPECT_EQ(expected[0].size(), records.size()) << shape.name;
  }
}

}  // namespace
}  // namespace wl::btrieve
