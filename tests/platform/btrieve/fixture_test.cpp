// The fixture writer against a real engine-made file of the same shape.

#include <gtest/gtest.h>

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

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Byte ranges that hold write counters, which differ between any two writers.
bool IsCounter(std::size_t offset) {
  std::size_t in_page = offset % 512;
  return in_page == 4 || in_page == 5;
}

TEST(FixtureTest, WritesTheSameBytesAsTheEngineForTheSameRecords) {
  std::string sample = std::string(WL_SHARED_DIR) + "/btrieve-samples/MBBSEMU.DAT";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "real samples not found: " << sample;

  // The sample's records in insertion order: key 3 is an autoincrement.
  testing::Caller caller;
  ASSERT_EQ(caller.Open(sample), kStatusOk);
  std::int16_t status = 0;
  std::vector<std::string> records = testing::WalkKey(caller, 3, &status);
  ASSERT_EQ(records.size(), 4u);

  FileSpec spec;
  spec.page_size = 512;
  spec.record_length = 74;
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
  ASSERT_EQ(written.size(), real.size());
  std::vector<std::size_t> differences;
  for (std::size_t i = 0; i < real.size(); ++i) {
    if (written[i] != real[i] && !IsCounter(i)) differences.push_back(i);
  }
  std::string listing;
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
