// The legacy file set and the gateway's reads on the real record manager, over old files made
// by the fixture writer with the four record layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "forms/host_presentation.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "platform/host/recording_host.h"
#include "tools/btrieve-fixture/btrieve_fixture.h"

namespace wl::legacy {
namespace {

namespace fs = std::filesystem;
namespace fx = btrieve::fixture;

// Builds one record image of a layout: every field is first set to empty text, then each listed
// (index, text) pair is set, and exactly Buffer::kLength bytes of the image are copied out.
template <typename Buffer>
std::string Record(std::initializer_list<std::pair<std::size_t, std::string_view>> fields) {
  Buffer buffer;
  for (std::size_t i = 0; i < Buffer::kFieldCount; ++i)
    buffer.SetField(i, "");
  for (const auto& [index, text] : fields)
    buffer.SetField(index, text);
  return std::string(buffer.Image().data(), Buffer::kLength);
}

// One key made of a single 24-byte segment at keyOffset, with or without duplicates; WriteFiles
// keys the vehicle file at offset 52 with unique keys and the other three at offset 0 with
// duplicates.
fx::FileSpec KeyedOn(std::uint16_t length, std::uint16_t keyOffset, bool duplicates) {
  fx::FileSpec spec;
  spec.recordLength = length;
  spec.keys.push_back({{{keyOffset, 24}}, duplicates});
  return spec;
}

class EngineFixtureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs the string's writable buffer, and
    // pattern then holds the name of the directory it made.
    std::string pattern = (fs::temp_directory_path() / "wl-legacy-engine-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The old files, named as a copy from an old disk might name them.
  void WriteFiles(bool withParts) {
    // Vehicles are listed CAR-B before CAR-A, so the first test finding CAR-A on Get First shows
    // the read follows the key rather than the order written.
    const std::vector<std::string> vehicles = {
        Record<VehicleBuffer>({{0, "1998"}, {3, "CAR-B"}}),
        Record<VehicleBuffer>({{0, "1995"}, {3, "CAR-A"}, {72, "notes \xE9t\xE9"}}),
    };
    // Two events share the key CAR-A, which the duplicate-key spec of wl02.tbl must allow; the
    // first test expects them back as 03/04/1997 then 05/06/1997, then CAR-B's.
    const std::vector<std::string> events = {
        Record<MaintenanceBuffer>({{0, "CAR-B"}, {1, "01/02/1999"}, {5, "7"}}),
        Record<MaintenanceBuffer>({{0, "CAR-A"}, {1, "03/04/1997"}, {5, "1"}}),
        Record<MaintenanceBuffer>({{0, "CAR-A"}, {1, "05/06/1997"}, {5, "2"}}),
    };
    const std::vector<std::string> parts = {
        Record<PartBuffer>({{0, "CAR-A"}, {1, "03/04/1997"}, {4, "oil filter"}}),
    };
    const std::vector<std::string> images = {
        Record<ImageBuffer>({{0, "CAR-A"}, {1, "03/04/1997"}, {2, "1"}, {4, "car.bmp"}}),
        Record<ImageBuffer>({{0, "CAR-B"}, {1, "01/02/1999"}, {2, "7"}, {4, "b.bmp"}}),
    };
    // The names mix upper and lower case, and the first test still expects all four to open.
    Write("WL01.TBL", KeyedOn(2069, 52, false), vehicles);
    Write("wl02.tbl", KeyedOn(395, 0, true), events);
    if (withParts) Write("WL03.TBL", KeyedOn(158, 0, true), parts);
    Write("Wl04.Tbl", KeyedOn(102, 0, true), images);
  }

  void Write(const std::string& name, const fx::FileSpec& spec,
             const std::vector<std::string>& records) {
    const fx::FixtureStatus status =
        fx::WriteFixture((dir_ / name).string(), spec, records, {fx::PhysicalOrder::kReversed});
    // An ASSERT in a helper returns only from the helper, so the calling test keeps running after
    // a failed write.
    ASSERT_TRUE(status.ok) << status.message;
  }

  fs::path dir_;
  Gateway gateway_;
  host::RecordingHost host_;
  forms::HostFileSetReports reports_{host_};
  // Members are built in declaration order, so host_ exists before reports_, and gateway_ and
  // reports_ both exist before files_ takes them.
  LegacyFileSet files_{gateway_, reports_};
};

TEST_F(EngineFixtureTest, OpensCountsAndReadsTheFourFilesInKeyOrder) {
  WriteFiles(true);
  // The directory comes with two leading spaces and a trailing slash and space, and the open is
  // still expected to succeed.
  files_.sourceDir = "  " + dir_.string() + "/ ";
  EXPECT_TRUE(FileExists(dir_.string() + "/WL01.TBL"));

  ASSERT_TRUE(files_.OpenLegacyFiles());
  // Expected counts by file index 0 to 3: two vehicles, three events, one part, two images.
  const std::int32_t counts[] = {2, 3, 1, 2};
  for (std::int16_t i = 0; i < 4; ++i)
    EXPECT_EQ(files_.GetRecordCount(i), counts[i]) << i;

  gateway_.SetFileKey(kVehicleFile, {});
  ASSERT_EQ(gateway_.Read(kOpGetFirst, kVehicleFile), 0);
  EXPECT_EQ(gateway_.VehicleRecord().VehicleKey(), "CAR-A" + std::string(19, ' '));
  // The nine bytes written, six of "notes " and three more, are followed by a space, giving the
  // ten compared.
  EXPECT_EQ(gateway_.VehicleRecord().Field(72).substr(0, 10), std::string_view("notes \xE9t\xE9 "));

  gateway_.SetFileKey(kMaintenanceFile, gateway_.VehicleRecord().VehicleKey());
  ASSERT_EQ(gateway_.Read(kOpGetGreaterOrEqual, kMaintenanceFile), 0);
  EXPECT_EQ(gateway_.MaintenanceRecord().EventDate(), "03/04/1997");
  ASSERT_EQ(gateway_.Read(kOpGetNext, kMaintenanceFile), 0);
  EXPECT_EQ(gateway_.MaintenanceRecord().EventDate(), "05/06/1997");
  ASSERT_EQ(gateway_.Read(kOpGetNext, kMaintenanceFile), 0);
  EXPECT_EQ(gateway_.MaintenanceRecord().VehicleKey().substr(0, 5), "CAR-B");

  // The vehicle file's position stayed on CAR-A while the maintenance file was read, so Get Next
  // goes on to CAR-B.
  ASSERT_EQ(gateway_.Read(kOpGetNext, kVehicleFile), 0);
  EXPECT_EQ(gateway_.VehicleRecord().VehicleKey().substr(0, 5), "CAR-B");
  // Only two vehicles exist, so a third read fails.
  EXPECT_NE(gateway_.Read(kOpGetNext, kVehicleFile), 0);

  files_.StopRecordManager();
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(EngineFixtureTest, AMissingPartFileIsReportedAsFileThree) {
  WriteFiles(false);
  files_.sourceDir = dir_.string();

  EXPECT_FALSE(files_.OpenLegacyFiles());

  ASSERT_EQ(host_.Messages().size(), 1u);
  const std::string text = host_.Messages()[0].text;
  // The part file, index 2, is reported one-based as FILE NO 3.
  EXPECT_TRUE(text.starts_with("DBRC:  12 during OPCODE:  0 on FILE NO:  3\rKEYVAL: ")) << text;
  EXPECT_TRUE(text.ends_with("\r\rEXPLANATION: Database File Not Found")) << text;
  files_.StopRecordManager();
  EXPECT_EQ(host_.Messages().size(), 1u);
}

// A part file cut short (an incomplete copy): its header's count stands, the read stops with
// status 2 where the pages end, and the gateway tells why and where.
TEST_F(EngineFixtureTest, AFileCutShortKeepsItsCountAndTellsWhereItsReadStopped) {
  WriteFiles(true);
  std::vector<std::string> parts;
  // 300 records over seven keys, CAR-0 to CAR-6, so the file spans enough pages for a cut at half
  // to lose some.
  for (int i = 0; i < 300; ++i) {
    parts.push_back(Record<PartBuffer>({{0, "CAR-" + std::to_string(i % 7)},
                                        {1, "03/04/1997"},
                                        {4, "part " + std::to_string(i)}}));
  }
  Write("WL03.TBL", KeyedOn(158, 0, true), parts);
  const fs::path path = dir_ / "WL03.TBL";
  const auto pages = static_cast<std::uintmax_t>(fs::file_size(path) / 4096);
  // Keeps whole 4096-byte pages only: with 10 pages the file is cut to 5, or 20480 bytes.
  fs::resize_file(path, pages / 2 * 4096);
  files_.sourceDir = dir_.string();

  ASSERT_TRUE(files_.OpenLegacyFiles());
  // The count still reads 300 although half the pages are gone.
  EXPECT_EQ(files_.GetRecordCount(2), 300);
  std::int64_t reached = 0;
  EXPECT_EQ(gateway_.ReadInKeyOrder(kPartFile,
                                    [&](std::span<const char>) {
                                      ++reached;
                                      return true;
                                    }),
            kStatusIoError);
  EXPECT_LT(reached, 300);
  const std::optional<DamageFacts> damage = gateway_.DamageOf(kPartFile);
  ASSERT_TRUE(damage.has_value());
  // With 10 pages this reads "cut short: the header names 10 pages, the file holds 5".
  EXPECT_EQ(damage->lastReason, "cut short: the header names " + std::to_string(pages) +
                                    " pages, the file holds " + std::to_string(pages / 2));
  EXPECT_EQ(damage->damagedReads, 1u);
  ASSERT_EQ(damage->pages.size(), 1u);
  EXPECT_GE(damage->pages[0], pages / 2);
  // An intact file has damage facts with no damaged read; index 4 is outside the set and has none.
  EXPECT_EQ(gateway_.DamageOf(kVehicleFile)->damagedReads, 0u);
  EXPECT_FALSE(gateway_.DamageOf(static_cast<util::Table>(4)).has_value());
  files_.StopRecordManager();
}

}  // namespace
}  // namespace wl::legacy
