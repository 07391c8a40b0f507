// The legacy file set on the real record manager, with files the real engine wrote years ago.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "forms/host_presentation.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "platform/host/recording_host.h"

namespace wl::legacy {
namespace {

const std::filesystem::path kSamples = std::filesystem::path(WL_SHARED_DIR) / "btrieve-samples";

TEST(EngineSamplesTest, StatCountsTheRecordsOfRealFiles) {
  // Without the sample directory the test is skipped, not failed.
  if (!std::filesystem::is_directory(kSamples)) {
    GTEST_SKIP() << "no sample files at " << kSamples;
  }
  struct Case {
    const char* file;
    std::int32_t records;
  };
  // Each case pairs a sample file with the record count expected from it; MULTIACS.DAT holds none.
  for (const Case c : {Case{"MBBSEMU.DAT", 4}, Case{"VARIABLE.DAT", 1024}, Case{"GALTELA.DAT", 73},
                       Case{"WGSMENU2.DAT", 46}, Case{"MULTIACS.DAT", 0}}) {
    Gateway gateway;
    host::RecordingHost host;
    forms::HostFileSetReports reports(host);
    LegacyFileSet files(gateway, reports);

    // Every sample is opened into the vehicle file's slot whatever its layout, with a trailing
    // space after the path, and counted through index 0.
    ASSERT_EQ(gateway.Open(kVehicleFile, (kSamples / c.file).string() + " ", kOpenNormal), 0)
        << c.file;
    EXPECT_EQ(files.GetRecordCount(0), c.records) << c.file;
    files.StopRecordManager();
    // No message reaches the host for any file.
    EXPECT_TRUE(host.calls.empty()) << c.file;
  }
}

}  // namespace
}  // namespace wl::legacy
