// The five real engine-made sample files: counts, key-0 contents, and every key's order
// and Get Greater or Equal against a brute-force search.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "btrieve_test_support.h"
#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/collation.h"
#include "platform/btrieve/cursor.h"
#include "platform/btrieve/status.h"
#include "util/bytes.h"

namespace wl::btrieve {
namespace {

struct Sample {
  const char* name;
  // Record count expected from Stat and from the key-0 walk.
  std::uint32_t records;
  const char* key0Sha256;
};

// Each digest is of the undamaged key-0 walk, rendered one hex line per record.
const Sample kSamples[] = {
    {"MBBSEMU.DAT", 4, "7a31be108f84ac2491cb7ed0c61b325e0662044fb3b256bcd350b2f6da793966"},
    {"VARIABLE.DAT", 1024, "13557095649f81774354b8456c7855a7d27383c51bedaa4093c2adced569e808"},
    {"GALTELA.DAT", 73, "a34043846c2525ee31867b221dbdbf3d6cb5cfdcec0f98396de71b51eb1504b7"},
    {"WGSMENU2.DAT", 46, "ed544380cc274bed2bdb13f4c5989c47ef56ee5ca623e2a8cabb628d1a79a46e"},
    {"MULTIACS.DAT", 0, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
};

std::string SamplePath(const char* name) {
  return std::string(WL_SHARED_DIR) + "/btrieve-samples/" + name;
}

class SamplesTest : public ::testing::TestWithParam<Sample> {
 protected:
  // A missing sample skips the test instead of failing it, so checkouts without samples still
  // pass.
  void SetUp() override {
    if (!std::filesystem::exists(SamplePath(GetParam().name))) {
      GTEST_SKIP() << "real samples not found beside the checkout (" << SamplePath(GetParam().name)
                   << ")";
    }
  }
};

TEST_P(SamplesTest, StatCountsTheRecords) {
  testing::Caller caller;
  ASSERT_EQ(caller.Open(SamplePath(GetParam().name)), kStatusOk);
  std::vector<std::uint8_t> block;
  ASSERT_EQ(caller.Stat(&block), kStatusOk);
  // Offset 6 of the stat block holds the 32-bit record count.
  std::uint32_t count = util::ReadU32(block.data() + 6);
  EXPECT_EQ(count, GetParam().records);
}

TEST_P(SamplesTest, KeyZeroWalkHasTheKnownDigest) {
  testing::Caller caller;
  ASSERT_EQ(caller.Open(SamplePath(GetParam().name)), kStatusOk);
  std::string lines;
  std::int16_t status = 0;
  std::vector<std::string> records = testing::WalkKey(caller, 0, &status);
  EXPECT_EQ(status, kStatusEndOfFile);
  for (const std::string& record : records) {
    // Each record becomes one hex line, so both record boundaries and record order feed the
    // digest.
    lines += testing::HexLine(std::vector<std::uint8_t>(record.begin(), record.end())) + "\n";
  }
  EXPECT_EQ(records.size(), GetParam().records);
  EXPECT_EQ(testing::Sha256Hex(lines), GetParam().key0Sha256);
}

TEST_P(SamplesTest, EveryKeyIsOrderedAndGreaterOrEqualMatchesBruteForce) {
  // The file is opened once for the Cursor and the facts, and once through Caller for Get, so the
  // two paths are checked against each other.
  BtrieveFile::OpenResult opened = BtrieveFile::Open(SamplePath(GetParam().name));
  ASSERT_EQ(opened.status, kStatusOk) << opened.reason;
  const BtrieveFile& file = *opened.file;
  const FileFacts& facts = file.Facts();
  testing::Caller caller;
  ASSERT_EQ(caller.Open(SamplePath(GetParam().name)), kStatusOk);

  for (std::size_t k = 0; k < facts.keys.size(); ++k) {
    const KeyDef& key = facts.keys[k];
    // Every record's key value in the order of the key's index.
    std::vector<std::vector<std::uint8_t>> keys;
    // The Cursor walks the key's index directly and copies key.length bytes of each record's key
    // value.
    Cursor cursor(file, static_cast<int>(k));
    std::int16_t status = cursor.First();
    while (status == kStatusOk) {
      keys.emplace_back(key.length);
      cursor.CopyKeyValue(keys.back().data());
      status = cursor.Next();
    }
    ASSERT_EQ(status, kStatusEndOfFile) << "key " << k;
    // Every key's index must reach every record, not only key 0's.
    EXPECT_EQ(keys.size(), facts.recordCount) << "key " << k;
    for (std::size_t i = 1; i < keys.size(); ++i) {
      // CompareKeys takes the file facts, so the order is judged under the file's own collation.
      ASSERT_LE(CompareKeys(key, facts, keys[i - 1].data(), keys[i].data()), 0)
          << "key " << k << " at " << i;
    }

    // Probes: every value, and each value nudged up and down in its last byte.
    std::vector<std::vector<std::uint8_t>> probes;
    for (const auto& value : keys) {
      probes.push_back(value);
      for (int delta : {-1, 1}) {
        probes.push_back(value);
        // The uint8 cast wraps the byte modulo 256. For example, 0x00 minus 1 gives 0xFF, which
        // probes past the top instead.
        probes.back()[key.length - 1] =
            static_cast<std::uint8_t>(probes.back()[key.length - 1] + delta);
      }
    }
    for (const auto& probe : probes) {
      // In the sorted list, the first value not less than the probe is where Get Greater or Equal
      // must land.
      std::size_t expected = 0;
      while (expected < keys.size() &&
             CompareKeys(key, facts, keys[expected].data(), probe.data()) < 0)
        ++expected;
      // The key buffer is zero-filled so that bytes past key.length are the same for every probe.
      std::fill(caller.key.begin(), caller.key.end(), 0);
      std::copy(probe.begin(), probe.end(), caller.key.begin());
      status = caller.Get(kOpGetGreaterOrEqual, static_cast<int>(k), 30000);
      // When no value is at or above the probe, the answer must be end of file.
      if (expected == keys.size()) {
        EXPECT_EQ(status, kStatusEndOfFile) << "key " << k;
        continue;
      }
      ASSERT_EQ(status, kStatusOk) << "key " << k;
      // Only the key is compared, because equal keys may belong to several records.
      EXPECT_EQ(CompareKeys(key, facts, caller.key.data(), keys[expected].data()), 0)
          << "key " << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, SamplesTest, ::testing::ValuesIn(kSamples),
                         [](const ::testing::TestParamInfo<Sample>& info) {
                           // The test name is the file name up to its first dot.
                           std::string name = info.param.name;
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
}  // namespace wl::btrieve
