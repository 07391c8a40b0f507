// Rows refused as duplicates: told apart as copies of the stored row, rows that differ from it,
// and refusals of another kind.
#include <sqlite3.h>

#include <optional>
#include <string>
#include <vector>

#include "conversion_fixture.h"
#include "legacy/legacy_file_set.h"

namespace wl::conversion::testing {
namespace {

// Conversion fixture that also keeps its own copy of each reported failure, so tests can check how
// every refusal was classed.
class DuplicateCheckTest : public ConversionTest {
 protected:
  // One failure as reported. The table is empty when the failure names none. sameAsStored is unset
  // when the refusal was no duplicate, and differs lists the columns that differ from the stored
  // row.
  struct Refusal {
    std::string table;
    std::string vehicleKey;
    std::optional<bool> sameAsStored;
    std::vector<std::string> differs;
  };

  void OnFailure(const Failure& failure) override {
    // The base handling runs first, then the copy is kept in arrival order.
    ConversionTest::OnFailure(failure);
    refusals_.push_back({failure.table ? std::string(TableName(*failure.table)) : std::string(),
                         std::string(failure.vehicleKey), failure.sameAsStored,
                         std::vector<std::string>(failure.differs.begin(), failure.differs.end())});
  }

  // Converts the files again after the first run, with the old files rewritten as given.
  Converter::Result ConvertAgain(const OldFiles& files) {
    legacy::LegacyFileSet(gateway_, reports_).StopRecordManager();
    // Clearing both lists before the run means the tests see only the second run's failures.
    refusals_.clear();
    failures_.clear();
    return Convert(files);
  }

  void Execute(const char* sql) {
    sqlite3* db = nullptr;
    // A failed open ends only this helper; the exec error message is streamed for the test log.
    ASSERT_EQ(sqlite3_open(DatabasePath().c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }

  std::vector<Refusal> refusals_;
};

// Blank dates fall back to today; the second run is a day later, so those columns and the
// months read back from them differ from the stored row's, and must not make a conflict.
OldFiles TwoVehiclesWithEvents() {
  OldFiles files;
  files.vehicles = {VehicleImage("A1", {{1, "Ford"}, {22, "red"}}), VehicleImage("B2")};
  files.maintenance = {MaintenanceImage("A1", "01/01/1998", "E1", {{3, "oil"}}),
                       MaintenanceImage("B2", "no date", "E7")};
  files.parts = {PartImage("A1", "01/01/1998", {{5, "P1"}})};
  files.images = {ImageImage("A1", "01/01/1998", "E1", {{3, "A.JPG"}})};
  return files;
}

// Both runs get the same files, so every row of the second run meets its stored copy.
TEST_F(DuplicateCheckTest, SecondConversionIntoTheSameDatabaseRefusesOnlyCopies) {
  CreateDatabase();
  const OldFiles files = TwoVehiclesWithEvents();
  const auto first = Convert(files);
  ASSERT_EQ(first.run.errorCount, 0);
  // The second run gets a later date than the first.
  host_.today = {2026, 12, 17};
  const auto second = ConvertAgain(files);

  // 2 vehicles, 2 events, 1 part and 1 image: 6 refusals, all of them copies.
  EXPECT_EQ(second.run.errorCount, 6);
  for (const Table table : {Table::kVehicle, Table::kMaintenance, Table::kParts, Table::kImages}) {
    SCOPED_TRACE(TableName(table));
    const TableTally& tally = second.run.At(table).tally;
    EXPECT_EQ(tally.stored, 0);
    EXPECT_EQ(tally.refused.copies, second.run.At(table).attempted);
    EXPECT_EQ(tally.refused.conflicts, 0);
    EXPECT_EQ(tally.refused.other, 0);
  }
  ASSERT_EQ(refusals_.size(), 6u);
  for (const Refusal& refusal : refusals_) {
    EXPECT_EQ(refusal.sameAsStored, true) << refusal.table << " " << refusal.vehicleKey;
    EXPECT_TRUE(refusal.differs.empty());
  }
}

TEST_F(DuplicateCheckTest, ChangedOldFieldIsAConflictNamingItsColumn) {
  CreateDatabase();
  const auto first = Convert(TwoVehiclesWithEvents());
  ASSERT_EQ(first.run.errorCount, 0);
  OldFiles changed = TwoVehiclesWithEvents();
  changed.vehicles[0] = VehicleImage("A1", {{1, "Ford"}, {22, "blue"}});
  changed.maintenance[0] = MaintenanceImage("A1", "01/01/1998", "E1", {{3, "brakes"}});
  const auto second = ConvertAgain(changed);

  // The braces read copies, conflicts, other. The changed A1 row is the conflict; B2's unchanged
  // row is the copy.
  EXPECT_EQ(second.run.At(Table::kVehicle).tally.refused, (RefusedRows{1, 1, 0}));
  EXPECT_EQ(second.run.At(Table::kMaintenance).tally.refused, (RefusedRows{1, 1, 0}));
  // A1's vehicle is offered before its events, so its refusal comes first and its maintenance row
  // second.
  ASSERT_GE(refusals_.size(), 3u);
  EXPECT_EQ(refusals_[0].vehicleKey, "A1");
  EXPECT_EQ(refusals_[0].sameAsStored, false);
  EXPECT_EQ(refusals_[0].differs, std::vector<std::string>{"COLOR"});
  EXPECT_EQ(refusals_[1].table, "maintenance");
  EXPECT_EQ(refusals_[1].sameAsStored, false);
  EXPECT_EQ(refusals_[1].differs, std::vector<std::string>{"DESCRIPTION"});
}

TEST_F(DuplicateCheckTest, KeyThatDiffersOnlyInLetterCaseDiffersInItsKeyColumn) {
  CreateDatabase();
  OldFiles files;
  files.vehicles = {VehicleImage("A1", {{1, "Ford"}}), VehicleImage("a1", {{1, "Ford"}}),
                    VehicleImage("A1", {{1, "Ford"}})};
  const auto result = Convert(files);
  // The key's own comparison ignores case, so both later vehicles meet the first one.
  EXPECT_EQ(result.run.At(Table::kVehicle).tally.refused, (RefusedRows{1, 1, 0}));
  ASSERT_EQ(refusals_.size(), 2u);
  EXPECT_EQ(refusals_[0].vehicleKey, "A1");
  EXPECT_EQ(refusals_[0].sameAsStored, true);
  EXPECT_EQ(refusals_[1].vehicleKey, "a1");
  EXPECT_EQ(refusals_[1].sameAsStored, false);
  EXPECT_EQ(refusals_[1].differs, std::vector<std::string>{"VEHICLE_KEY"});
}

TEST_F(DuplicateCheckTest, RefusalThatIsNoDuplicateCountsAsOther) {
  CreateDatabase();
  // The trigger refuses B2 for a reason that has nothing to do with a stored row.
  Execute(
      "CREATE TRIGGER no_bad BEFORE INSERT ON vehicle WHEN NEW.MAKE = 'BAD' "
      "BEGIN SELECT RAISE(ABORT, 'not this make'); END");
  OldFiles files;
  files.vehicles = {VehicleImage("A1"), VehicleImage("B2", {{1, "BAD"}}), VehicleImage("A1")};
  const auto result = Convert(files);
  // The second A1 is a copy. B2 has no stored row, so its refusal counts as other and carries no
  // comparison.
  EXPECT_EQ(result.run.At(Table::kVehicle).tally.refused, (RefusedRows{1, 0, 1}));
  ASSERT_EQ(refusals_.size(), 2u);  // in key order
  EXPECT_EQ(refusals_[0].sameAsStored, true);
  EXPECT_EQ(refusals_[1].vehicleKey, "B2");
  EXPECT_EQ(refusals_[1].sameAsStored, std::nullopt);
  EXPECT_TRUE(refusals_[1].differs.empty());
}

TEST_F(DuplicateCheckTest, ResumedRunFindsEachStoredRowOnceAndComparesTheRest) {
  CreateDatabase();
  OldFiles files;
  files.vehicles = {VehicleImage("A1", {{1, "Ford"}}), VehicleImage("A1", {{1, "Ford"}}),
                    VehicleImage("A1", {{1, "Fiat"}})};
  // The first run stores one A1 and refuses the other two: a copy and a Fiat conflict.
  ASSERT_EQ(Convert(files).run.errorCount, 2);
  converter_.SetResume(true);
  const auto resumed = ConvertAgain(files);
  const TableTally& tally = resumed.run.At(Table::kVehicle).tally;
  // On resume, the first A1 is found already stored rather than refused. The rest are compared as
  // usual, giving one copy and one MAKE conflict.
  EXPECT_EQ(tally.alreadyThere, 1);
  EXPECT_EQ(tally.refused, (RefusedRows{1, 1, 0}));
  ASSERT_EQ(refusals_.size(), 2u);
  EXPECT_EQ(refusals_[0].sameAsStored, true);
  EXPECT_EQ(refusals_[1].differs, std::vector<std::string>{"MAKE"});
}

}  // namespace
}  // namespace wl::conversion::testing
