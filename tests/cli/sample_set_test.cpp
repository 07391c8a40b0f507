#include "sample_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "cli_test_support.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "platform/host/recording_host.h"

namespace wl::sample {
namespace {

using cli::testing::ReadFile;
using cli::testing::TempDir;

std::string_view Key(const std::string& record, std::size_t offset) {
  return std::string_view(record).substr(offset, 24);
}

bool Contains(const std::vector<std::string>& records, std::size_t offset, std::size_t width,
              std::string_view text) {
  return std::any_of(records.begin(), records.end(), [&](const std::string& r) {
    return r.compare(offset, width, std::string(text) + std::string(width - text.size(), ' ')) == 0;
  });
}

TEST(SampleSetTest, SameSeedGivesTheSameFilesAndAnotherSeedOthers) {
  const SampleSet a = GenerateSampleSet({8, 42, true});
  const SampleSet b = GenerateSampleSet({8, 42, true});
  const SampleSet c = GenerateSampleSet({8, 43, true});
  EXPECT_EQ(a.vehicles, b.vehicles);
  EXPECT_EQ(a.maintenance, b.maintenance);
  EXPECT_EQ(a.parts, b.parts);
  EXPECT_EQ(a.images, b.images);
  EXPECT_NE(a.maintenance, c.maintenance);

  TempDir first, second;
  ASSERT_TRUE(WriteSampleSet(first.Path().string(), a).ok);
  ASSERT_TRUE(WriteSampleSet(second.Path().string(), b).ok);
  for (const char* name : {"WL01.TBL", "WL02.TBL", "WL03.TBL", "WL04.TBL"}) {
    const std::string bytes = ReadFile(first / name);
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(bytes, ReadFile(second / name)) << name;
  }
}

TEST(SampleSetTest, RecordsHaveTheirLengthsAndBelongToTheirVehicles) {
  const SampleSet set = GenerateSampleSet({200, 7, false});
  ASSERT_EQ(set.vehicles.size(), 200u);
  std::set<std::string_view> vehicleKeys;
  for (const auto& v : set.vehicles) {
    ASSERT_EQ(v.size(), 2069u);
    vehicleKeys.insert(Key(v, 52));
  }
  EXPECT_EQ(vehicleKeys.size(), 200u) << "a plain set has no duplicate vehicles";
  for (const auto& m : set.maintenance) {
    ASSERT_EQ(m.size(), 395u);
    EXPECT_TRUE(vehicleKeys.count(Key(m, 0)));
    EXPECT_NE(m.substr(106, 16), std::string(16, ' ')) << "a plain set numbers every event";
  }
  for (const auto& p : set.parts)
    ASSERT_EQ(p.size(), 158u);
  for (const auto& i : set.images)
    ASSERT_EQ(i.size(), 102u);

  // About 50 events per vehicle, 3 parts and half a picture per event.
  const double events = static_cast<double>(set.maintenance.size());
  EXPECT_NEAR(events / 200, 50, 3);
  EXPECT_NEAR(static_cast<double>(set.parts.size()) / events, 3, 0.2);
  EXPECT_NEAR(static_cast<double>(set.images.size()) / events, 0.5, 0.05);
}

TEST(SampleSetTest, EdgeCasesHoldEveryAwkwardKindOfOldData) {
  const SampleSet set = GenerateSampleSet({10, 1, true});
  const SampleSet plain = GenerateSampleSet({10, 1, false});

  EXPECT_TRUE(Contains(set.maintenance, 106, 16, "")) << "blank event number";
  EXPECT_TRUE(Contains(set.maintenance, 24, 10, "13/45/1998")) << "invalid date";
  EXPECT_TRUE(Contains(set.maintenance, 24, 10, "")) << "blank date";
  EXPECT_TRUE(Contains(set.maintenance, 132, 8, "$1,250")) << "comma and currency sign";

  // Duplicate vehicles: the same record twice.
  std::set<std::string> distinct(set.vehicles.begin(), set.vehicles.end());
  EXPECT_LT(distinct.size(), set.vehicles.size());

  // Keys that differ only in letter case, or by a leading blank or NUL padding.
  std::set<std::string> keys, folded;
  for (const auto& v : set.vehicles) {
    std::string key(Key(v, 52));
    keys.insert(key);
    std::transform(key.begin(), key.end(), key.begin(), ::toupper);
    folded.insert(key);
  }
  EXPECT_LT(folded.size(), keys.size()) << "two vehicle keys differ only in case";
  const auto orphan = [&](auto&& test) {
    return std::any_of(set.maintenance.begin(), set.maintenance.end(),
                       [&](const std::string& m) { return test(std::string(Key(m, 0))); });
  };
  EXPECT_TRUE(orphan([](const std::string& k) { return k[0] == ' '; }));
  EXPECT_TRUE(orphan([](const std::string& k) { return k.find('\0') != std::string::npos; }));

  // Two events of one vehicle on the same date.
  bool sameDay = false;
  for (std::size_t i = 1; i < set.maintenance.size(); ++i)
    sameDay |= set.maintenance[i].compare(0, 34, set.maintenance[i - 1], 0, 34) == 0;
  EXPECT_TRUE(sameDay);

  // Windows-1252 letters beyond ASCII, and none in the plain set.
  const auto accented = [](const std::vector<std::string>& records) {
    return std::any_of(records.begin(), records.end(), [](const std::string& r) {
      return std::any_of(r.begin(), r.end(), [](char c) { return (c & 0x80) != 0; });
    });
  };
  EXPECT_TRUE(accented(set.vehicles) || accented(set.maintenance));
  EXPECT_FALSE(accented(plain.vehicles) || accented(plain.maintenance));
}

TEST(SampleSetTest, TheRecordManagerReadsTheFilesWithTheExpectedCountsInKeyOrder) {
  const SampleSet set = GenerateSampleSet({30, 5, true});
  TempDir dir;
  ASSERT_TRUE(WriteSampleSet(dir.Path().string(), set).ok);

  host::RecordingHost host;
  legacy::Gateway gateway;
  legacy::LegacyFileSet files(gateway, host);
  files.sourceDir = dir.Path().string();
  ASSERT_TRUE(files.OpenLegacyFiles());
  EXPECT_EQ(files.GetRecordCount(0), static_cast<std::int32_t>(set.vehicles.size()));
  EXPECT_EQ(files.GetRecordCount(1), static_cast<std::int32_t>(set.maintenance.size()));
  EXPECT_EQ(files.GetRecordCount(2), static_cast<std::int32_t>(set.parts.size()));
  EXPECT_EQ(files.GetRecordCount(3), static_cast<std::int32_t>(set.images.size()));
  EXPECT_TRUE(host.Messages().empty());

  // Every maintenance record comes back once, ordered by its vehicle key.
  std::size_t read = 0;
  std::string previous;
  for (auto status = gateway.Read(btrieve::kOpGetFirst, legacy::kMaintenanceFile);
       status == legacy::kStatusOk;
       status = gateway.Read(btrieve::kOpGetNext, legacy::kMaintenanceFile)) {
    const std::string key(gateway.MaintenanceRecord.VehicleKey());
    EXPECT_LE(previous, key);
    previous = key;
    ++read;
  }
  EXPECT_EQ(read, set.maintenance.size());
  files.StopRecordManager();
}

}  // namespace
}  // namespace wl::sample
