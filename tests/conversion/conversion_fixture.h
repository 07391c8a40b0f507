#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "conversion/converter.h"
#include "conversion/observers.h"
#include "forms/host_presentation.h"
#include "legacy/gateway.h"
#include "output/output_connection.h"
#include "platform/host/recording_host.h"

namespace wl::conversion::testing {

// A record buffer's byte image as a string.
template <typename Buffer>
std::string ImageOf(const Buffer& buffer) {
  return std::string(buffer.Image().data(), buffer.Image().size());
}

// Field number and text, laid into a record of blanks.
using Fields = std::initializer_list<std::pair<int, std::string_view>>;

std::string VehicleImage(std::string_view key, Fields fields = {});
std::string MaintenanceImage(std::string_view key, std::string_view date, std::string_view number,
                             Fields fields = {});
std::string PartImage(std::string_view key, std::string_view date, Fields fields = {});
std::string ImageImage(std::string_view key, std::string_view date, std::string_view number,
                       Fields fields = {});

// The records of the four old files, each list in the order it is inserted (key 0 is the
// 24-character VehicleKey with duplicates, which keep that order).
struct OldFiles {
  std::vector<std::string> vehicles;
  std::vector<std::string> maintenance;
  std::vector<std::string> parts;
  std::vector<std::string> images;
  // The index (0 to 3) of a file written damaged: the root of its key 0 points at the file's
  // header page, so every read of it answers 2. -1: all four sound.
  int damagedFile = -1;
};

// One row of an output table, each column as text: NULL, a text as stored, a number in its
// shortest form ("12.5", "0").
using Row = std::vector<std::string>;

// Everything for one run in a fresh directory: the old files, Wrenlog.DB beside them (the
// host's program directory), a gateway bound to the linked record manager, and recorders for
// the host, the counters and the failures.
class ConversionTest : public ::testing::Test, public RunEvents, public FailureObserver {
 protected:
  void SetUp() override;
  void TearDown() override;

  // One run as the window makes it: its events and its end through the recording host, the
  // counters to this fixture as well.
  Converter::Result RunConversion() {
    Converter::Result result = converter_.Run(*this);
    forms::ShowRunEnd(host_, result);
    return result;
  }
  // Writes the old files, opens them, runs one conversion and lets go of everything.
  Converter::Result Convert(const OldFiles& files);
  // Writes the old files and opens them; false when the open failed.
  bool OpenOldFiles(const OldFiles& files);
  // A fresh database from the project's schema, or from the given statements.
  void CreateDatabase();
  void CreateDatabase(std::string_view sql);

  std::vector<Row> Rows(std::string_view table);
  std::string DatabasePath() const { return dir_ + "/Wrenlog.DB"; }

  void RunStarting() override { windowEvents_.RunStarting(); }
  void RowWritten(Table table, std::int32_t count, std::string_view text) override;
  void OnFailure(const Failure& failure) override;
  void OnUnconverted(const Unconverted& records) override;

  struct Shown {
    Table table;
    std::string text;
    friend bool operator==(const Shown&, const Shown&) = default;
  };
  struct Seen {
    std::string table;
    std::string vehicleKey;
    std::string eventNumber;
    int ordinal;  // -1 for a statement on the whole row
    std::string statement;
    int number;
  };

  host::RecordingHost host_;
  forms::HostFileSetReports reports_{host_};
  forms::HostRunEvents windowEvents_{host_, nullptr};
  legacy::Gateway gateway_;
  output::OutputConnection output_;
  Converter converter_{gateway_, output_, host_};
  std::vector<Shown> shown_;
  std::vector<Seen> failures_;
  // The records that became no row otherwise: outcome, table, count and reason.
  struct Left {
    std::string outcome;
    std::string table;
    std::int64_t count;
    std::string reason;
  };
  std::vector<Left> unconverted_;
  std::string dir_;
  bool opened_ = false;
};

}  // namespace wl::conversion::testing
