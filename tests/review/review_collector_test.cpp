// What the review keeps of a run: the supplied values of committed rows only, and the same
// refused rows, unmatched records and supplied values the command line writes to its rejects
// and changes files.
#include "review/review_collector.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../cli/cli_test_support.h"
#include "cli/changes_log.h"
#include "cli/reject_log.h"
#include "conversion/converter.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "output/new_database.h"
#include "output/output_connection.h"
#include "platform/host/recording_host.h"
#include "review/changes.h"
#include "sample_set.h"

namespace wl::review {
namespace {

using cli::testing::TempDir;
using conversion::SuppliedRow;
using conversion::SuppliedValue;
using conversion::Table;

// Keys of the supplied values kept, in the order kept.
std::vector<std::string> SuppliedKeys(ReviewStore& store) {
  // Column 2 of a supplied row is its key. An empty view returns rows in the order added, and 1000
  // is far above the few rows these tests add.
  std::vector<std::string> keys;
  for (const auto& row : store.Rows(ReviewList::kSupplied, {}, 0, 1000))
    keys.push_back(row[2]);
  return keys;
}

// A stored row is held back until a commit reaches its number. OnCommitted(n) keeps every pending
// row up to n. OnLost(n) keeps rows up to n and drops the rest. Finish drops whatever is still
// pending, so a later commit finds nothing to keep.
TEST(ReviewCollectorTest, KeepsTheSuppliedValuesOfRowsOnceACommitReachesThem) {
  ReviewStore store;
  ReviewCollector collector(store);
  // One supplied value for vehicle column 3 under the number rule, with old text "$5" and new text
  // "0.0". Every stored row carries this same value.
  const std::vector<SuppliedValue> values = {{3, conversion::Supply::kNumber, "$5", "", 0, "0.0"}};
  const auto storeRow = [&](std::uint64_t number) {
    const std::vector<std::string> key = {"K" + std::to_string(number)};
    collector.OnRowStored(SuppliedRow{Table::kVehicle, number, key, values});
  };
  storeRow(1);
  storeRow(2);
  storeRow(3);
  EXPECT_TRUE(SuppliedKeys(store).empty());  // none committed yet
  // Rows 1 and 2 are kept and row 3 stays pending.
  collector.OnCommitted(2);
  EXPECT_EQ(SuppliedKeys(store), (std::vector<std::string>{"K1", "K2"}));
  storeRow(4);
  collector.OnLost(3);  // row 3 made it; row 4 was lost with the failed commit
  EXPECT_EQ(SuppliedKeys(store), (std::vector<std::string>{"K1", "K2", "K3"}));
  storeRow(5);
  collector.Finish();  // a run that ends before a commit reached row 5
  collector.OnCommitted(5);
  EXPECT_EQ(SuppliedKeys(store), (std::vector<std::string>{"K1", "K2", "K3"}));
  // Five rows were stored and three were kept.
  EXPECT_EQ(collector.Kept(ReviewList::kSupplied), 3);
  const auto rows = store.Rows(ReviewList::kSupplied, {}, 0, 1);
  EXPECT_EQ(rows.at(0),
            (std::vector<std::string>{"vehicle", std::string(ColumnName(Table::kVehicle, 3)), "K1",
                                      "number", "$5", "0.0"}));
}

// Receives the run's progress events and the file set's reports and does nothing with them, so the
// run shows nothing.
class Quiet : public conversion::RunEvents, public legacy::FileSetReports {
 public:
  void RunStarting() override {}
  void RowWritten(Table, std::int32_t, std::string_view) override {}
  void OnDbStatus(std::string_view) override {}
  void OnCloseFailed() override {}
};

// Tells two observers of the same run.
struct BothSupplied : conversion::SuppliedValueObserver {
  // Forwards each call to a first, then to b. Both observers are held by reference and must
  // outlive this object.
  BothSupplied(SuppliedValueObserver& a, SuppliedValueObserver& b) : a(a), b(b) {}
  void OnRowStored(const SuppliedRow& row) override {
    a.OnRowStored(row);
    b.OnRowStored(row);
  }
  void OnCommitted(std::uint64_t committed) override {
    a.OnCommitted(committed);
    b.OnCommitted(committed);
  }
  void OnLost(std::uint64_t committed) override {
    a.OnLost(committed);
    b.OnLost(committed);
  }
  SuppliedValueObserver& a;
  SuppliedValueObserver& b;
};
struct BothFailures : conversion::FailureObserver {
  // Same as BothSupplied, but for refused rows and unconverted records.
  BothFailures(FailureObserver& a, FailureObserver& b) : a(a), b(b) {}
  void OnFailure(const conversion::Failure& failure) override {
    a.OnFailure(failure);
    b.OnFailure(failure);
  }
  void OnUnconverted(const conversion::Unconverted& records) override {
    a.OnUnconverted(records);
    b.OnUnconverted(records);
  }
  FailureObserver& a;
  FailureObserver& b;
};

// Parses each line of the file as one JSON object. ordered_json keeps each object's keys in file
// order, so the parts of a key are joined in the order written.
std::vector<nlohmann::ordered_json> JsonLines(const std::string& path) {
  std::vector<nlohmann::ordered_json> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    lines.push_back(nlohmann::ordered_json::parse(line));
  return lines;
}

// A sample set with the old data's awkward cases, converted twice into one database (the
// second time every row is refused): each time the review keeps what the rejects and changes
// files hold, line for line.
TEST(ReviewCollectorTest, KeepsWhatTheRejectsAndChangesFilesHold) {
  TempDir oldFiles, programDir, outputs;
  sample::SampleOptions options;
  options.vehicles = 4;
  options.seed = 11;
  options.edgeCases = true;
  // The sample set must be written before the legacy files are opened from that folder.
  ASSERT_TRUE(sample::WriteSampleSet(oldFiles.Path(), sample::GenerateSampleSet(options)).ok);
  ASSERT_TRUE(output::CreateEmptyOutputDatabase(programDir / "Wrenlog.DB").ok());
  host::RecordingHost host;
  host.programDirectory = programDir.Path();
  // Leaving yields out stops the host's call list from growing through a long run.
  host.recordYields = false;
  Quiet quiet;
  legacy::Gateway gateway;
  legacy::LegacyFileSet files(gateway, quiet);
  files.sourceDir = oldFiles.Path();
  ASSERT_TRUE(files.OpenLegacyFiles());
  output::OutputConnection output;
  conversion::Converter converter(gateway, output, host);

  // The converter and output database are shared by both runs, so the second run meets rows the
  // first already stored and refuses them.
  for (const std::string run : {"first", "again"}) {
    SCOPED_TRACE(run);
    // A fresh store, collector and pair of files for each run keeps the counts of one run apart
    // from the other.
    ReviewStore store;
    ReviewCollector collector(store);
    cli::ChangesLog changes;
    cli::RejectLog rejects;
    cli::RejectWriter rejectWriter(rejects);
    std::string why;
    ASSERT_TRUE(changes.Open(outputs / (run + ".changes"), why)) << why;
    ASSERT_TRUE(rejects.Open(outputs / (run + ".rejects"), why)) << why;
    // The changes log and the collector both see every supplied-value event, and the reject writer
    // and the collector both see every failure, so they can be compared line for line.
    BothSupplied supplied(changes, collector);
    BothFailures failures(rejectWriter, collector);
    converter.SetSuppliedValueObserver(&supplied);
    converter.SetFailureObserver(&failures);
    const conversion::Converter::Result result = converter.Run(quiet);
    ASSERT_EQ(result.outcome, conversion::Converter::Outcome::kConverted);
    // Finish drops any rows no commit reached, as the changes file is closed with only what it was
    // told.
    collector.Finish();
    ASSERT_TRUE(changes.Close(why)) << why;
    ASSERT_TRUE(rejects.Close(why)) << why;
    output::ReleaseOutputDatabase(output);
    ASSERT_TRUE(store.status().ok()) << store.status().ToString();

    // Every supplied value, in the order of the changes file.
    const auto changeLines = JsonLines(outputs / (run + ".changes"));
    const auto kept = store.Rows(ReviewList::kSupplied, {}, 0, 1'000'000);
    ASSERT_EQ(kept.size(), changeLines.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      const nlohmann::ordered_json& line = changeLines[i];
      std::string key;
      for (const auto& [column, value] : line["key"].items())
        key += (key.empty() ? "" : " / ") + value.get<std::string>();
      const std::vector<std::string> expected = {
          line["table"], line["column"],
          key,           line["rule"],
          line["old"],   line["new"].is_null() ? std::string() : line["new"].get<std::string>()};
      ASSERT_EQ(kept[i], expected) << line;
    }

    // Every line of the rejects in its list, by outcome and table.
    std::map<std::pair<std::string, std::string>, std::int64_t> expected, found;
    for (const nlohmann::ordered_json& line : JsonLines(outputs / (run + ".rejects"))) {
      const std::string outcome = line["outcome"];
      // Rejects lines marked not_converted belong in the not-reached list, and a line with no
      // table counts under an empty table name.
      ++expected[{outcome == "not_converted" ? "not_reached" : outcome,
                  line["table"].is_null() ? "" : line["table"].get<std::string>()}];
    }
    // Counts every row of the three lists by outcome and by the table in column 0, for comparison
    // with the rejects file's counts.
    for (const auto& [list, outcome] : {std::pair{ReviewList::kRefused, "refused"},
                                        std::pair{ReviewList::kUnmatched, "unmatched"},
                                        std::pair{ReviewList::kNotReached, "not_reached"}}) {
      for (const auto& row : store.Rows(list, {}, 0, 1'000'000))
        ++found[{outcome, row[0]}];
    }
    EXPECT_EQ(found, expected);
    if (run == "first") {
      EXPECT_GT(kept.size(), 0u);
      EXPECT_GT(collector.Kept(ReviewList::kUnmatched), 0);
    } else {
      // On the second run, every row refused counts as an error, so the two numbers match.
      EXPECT_EQ(collector.Kept(ReviewList::kRefused), result.run.errorCount);
      EXPECT_TRUE(kept.empty());  // refused rows supply nothing
    }
  }
}

}  // namespace
}  // namespace wl::review
