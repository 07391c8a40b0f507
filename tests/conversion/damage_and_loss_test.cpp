// What a run leaves behind is counted: records a damaged old file keeps from being read, and
// rows the database lost when it could no longer be written.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "conversion/fast_walk.h"
#include "conversion/summary.h"
#include "conversion/walk.h"
#include "conversion_fixture.h"
#include "legacy/file_reach.h"
#include "legacy/legacy_file_set.h"
#include "platform/btrieve/btrcall.h"
#include "platform/btrieve/status.h"
#include "tests/conversion/literal_walk.h"

namespace wl::conversion::testing {
namespace {

using R = host::RecordingHost;

std::array<TableTally, kTableCount> Tallies(const ConversionRun& run) {
  std::array<TableTally, kTableCount> tallies;
  for (int i = 0; i < kTableCount; ++i)
    tallies[static_cast<std::size_t>(i)] = run.At(static_cast<Table>(i)).tally;
  return tallies;
}

// Two vehicles; three events, two of them of the first vehicle, with a part and a picture each.
OldFiles SmallFleet() {
  OldFiles files;
  files.vehicles = {VehicleImage("A1"), VehicleImage("B2")};
  files.maintenance = {MaintenanceImage("A1", "01/01/1998", "E1"),
                       MaintenanceImage("A1", "02/02/1998", "E2"),
                       MaintenanceImage("B2", "03/03/1998", "E3")};
  files.parts = {PartImage("A1", "01/01/1998"), PartImage("A1", "02/02/1998"),
                 PartImage("B2", "03/03/1998")};
  files.images = {ImageImage("A1", "01/01/1998", "E1"), ImageImage("A1", "02/02/1998", "E2"),
                  ImageImage("B2", "03/03/1998", "E3")};
  return files;
}

class DamageTest : public ConversionTest {
 protected:
  // The Test step: each file's count, then a walk of its key 0.
  legacy::FileSetReach TestStep() {
    legacy::LegacyFileSet set(gateway_, reports_);
    legacy::FileSetReach findings{};
    for (std::int16_t i = 0; i < legacy::kFileCount; ++i)
      findings[static_cast<std::size_t>(i)] = set.WalkFile(i, set.GetRecordCount(i));
    return findings;
  }

  // One run with `walk` into a fresh database.
  Converter::Result RunWith(Walk walk) {
    for (const char* suffix : {"", "-wal", "-shm"})
      std::filesystem::remove(DatabasePath() + suffix);
    CreateDatabase();
    host_.calls.clear();
    failures_.clear();
    converter_.SetWalk(walk);
    Converter::Result result = RunConversion();
    output::ReleaseOutputDatabase(output_);
    return result;
  }
};

// The number of an old file, as the fixture and the Test's findings count them.
int FileIndex(util::Table file) {
  return static_cast<int>(util::TableIndex(file));
}

TEST_F(DamageTest, TheTestFindsADamagedFileAndTheRunCountsWhatItKeepsBackOnce) {
  OldFiles files = SmallFleet();
  files.damagedFile = FileIndex(legacy::kMaintenanceFile);
  ASSERT_TRUE(OpenOldFiles(files));
  const legacy::FileSetReach findings = TestStep();

  const legacy::FileReach& damaged = findings[util::TableIndex(legacy::kMaintenanceFile)];
  EXPECT_TRUE(damaged.Damaged());
  EXPECT_EQ(damaged.endStatus, btrieve::kStatusIoError);
  EXPECT_EQ(damaged.endOperation, btrieve::kOpGetFirst);
  EXPECT_EQ(damaged.recordCount, 3);
  EXPECT_EQ(damaged.reached, 0);
  EXPECT_EQ(damaged.NotReached(), 3);
  for (int file : {FileIndex(legacy::kVehicleFile), FileIndex(legacy::kPartFile),
                   FileIndex(legacy::kImageFile)}) {
    EXPECT_FALSE(findings[static_cast<std::size_t>(file)].Damaged()) << file;
    EXPECT_EQ(findings[static_cast<std::size_t>(file)].reached, file == 0 ? 2 : 3) << file;
  }
  const std::string message = legacy::DamageMessage(damaged);
  EXPECT_EQ(message.substr(0, message.find('\r')), "DBRC:  2 during OPCODE:  12 on FILE NO:  2");
  for (const char* piece : {"WL02.TBL", "READ IN KEY ORDER:  0", "Critical File I/O Error"})
    EXPECT_NE(message.find(piece), std::string::npos) << piece;
  // After the run, the box counts the records the run itself could not read.
  const std::string afterRun = legacy::DamageMessage(damaged, 3);
  EXPECT_NE(afterRun.find("NOT REACHED:  3"), std::string::npos) << afterRun;

  converter_.SetKnownDamage(findings);
  std::vector<ConversionRun> runs;
  for (Walk walk : {&LiteralWalk, &FastWalk}) {
    Converter::Result result = RunWith(walk);
    EXPECT_EQ(result.outcome, Converter::Outcome::kConverted);
    // Each vehicle's search meets the damage again; the three records are counted once.
    EXPECT_EQ(result.run.errorCount, 3);
    EXPECT_EQ(result.run.At(Table::kMaintenance).tally.notReached, 3);
    EXPECT_EQ(result.run.At(Table::kMaintenance).tally.failed, 0);
    EXPECT_EQ(result.run.At(Table::kVehicle).tally.stored, 2);
    EXPECT_TRUE(failures_.empty());
    EXPECT_EQ(
        host_.Messages(),
        (std::vector{R::MessageCall(afterRun, "Database Information", host::Icon::kExclamation),
                     R::MessageCall(SummaryText(3), "Information", host::Icon::kInformation)}));
    EXPECT_EQ(Rows("vehicle").size(), 2u);
    EXPECT_TRUE(Rows("maintenance").empty());
    // The parts and pictures of the events not read are read themselves, and left unmatched.
    for (const Table table : {Table::kParts, Table::kImages}) {
      const TableRun& rows = result.run.At(table);
      EXPECT_EQ(rows.account.unmatched, rows.oldRecords) << TableName(table);
      EXPECT_EQ(rows.account.Sum(), rows.oldRecords) << TableName(table);
    }
    EXPECT_EQ(result.run.At(Table::kMaintenance).account.notReached, 3);
    ASSERT_FALSE(unconverted_.empty());
    EXPECT_EQ(unconverted_.front().outcome, "unmatched");
    EXPECT_NE(unconverted_.front().reason.find("WL02.TBL is damaged: 3 of its records"),
              std::string::npos)
        << unconverted_.front().reason;
    unconverted_.clear();
    runs.push_back(result.run);
  }
  EXPECT_EQ(Tallies(runs[0]), Tallies(runs[1]));
}

TEST_F(DamageTest, DamageMetOnlyByTheRunCountsOncePerLoopItEnds) {
  struct Case {
    int file;
    int loopsEnded;  // the reads of this file that start a loop in the run
    const char* statement;
  };
  const Case cases[] = {{FileIndex(legacy::kVehicleFile), 1, "Get First"},
                        {FileIndex(legacy::kMaintenanceFile), 2, "Get Greater or Equal"},
                        {FileIndex(legacy::kPartFile), 3, "Get Greater or Equal"},
                        {FileIndex(legacy::kImageFile), 3, "Get Greater or Equal"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    OldFiles files = SmallFleet();
    files.damagedFile = c.file;
    ASSERT_TRUE(OpenOldFiles(files));
    // The file was sound when the Test read it; it changed since.
    converter_.SetKnownDamage({});
    std::vector<Converter::Result> results;
    for (Walk walk : {&LiteralWalk, &FastWalk}) {
      Converter::Result result = RunWith(walk);
      EXPECT_EQ(result.outcome, Converter::Outcome::kConverted);
      EXPECT_EQ(result.run.errorCount, c.loopsEnded);
      const Table table = static_cast<Table>(c.file);
      EXPECT_EQ(result.run.At(table).tally.failed, c.loopsEnded);
      ASSERT_EQ(failures_.size(), static_cast<std::size_t>(c.loopsEnded));
      for (const Seen& seen : failures_) {
        EXPECT_EQ(seen.table, TableName(table));
        EXPECT_EQ(seen.statement, c.statement);
        EXPECT_EQ(seen.number, btrieve::kStatusIoError);
      }
      const legacy::FileReach& damage = result.run.damage[static_cast<std::size_t>(c.file)];
      ASSERT_TRUE(damage.Damaged());
      EXPECT_FALSE(damage.counted);
      const std::vector<R::Call> messages = host_.Messages();
      ASSERT_EQ(messages.size(), 2u);
      const TableRun& tableRun = result.run.At(table);
      EXPECT_EQ(tableRun.account.Sum(), tableRun.oldRecords);
      EXPECT_EQ(messages[0],
                R::MessageCall(legacy::DamageMessage(damage, tableRun.account.notReached),
                               "Database Information", host::Icon::kExclamation));
      EXPECT_EQ(messages[1].title, "Information");
      results.push_back(result);
    }
    EXPECT_EQ(Tallies(results[0].run), Tallies(results[1].run));
    TearDown();
    SetUp();
  }
}

// A run stopped part way: what it never offered is not converted when its vehicle was still to
// come or being converted, and unmatched when nothing it belongs to exists; the two walks agree.
TEST_F(DamageTest, AStoppedRunCountsWhatItDidNotOfferAsNotConverted) {
  OldFiles files = SmallFleet();
  files.parts.push_back(PartImage("C3", "01/01/1998"));  // of no vehicle
  ASSERT_TRUE(OpenOldFiles(files));
  converter_.SetKnownDamage(TestStep());
  struct Case {
    int stopAfter;  // rows; 0: not stopped
    // stored and not converted, by table; one part is unmatched in every case
    std::array<std::array<std::int64_t, 2>, kTableCount> outcomes;
  };
  // Rows in walk order: vehicle A1, its first event, part, picture, its second event, ...
  const Case cases[] = {{1, {{{1, 1}, {0, 3}, {0, 3}, {0, 3}}}},
                        {5, {{{1, 1}, {2, 1}, {1, 2}, {1, 2}}}},
                        {8, {{{2, 0}, {2, 1}, {2, 1}, {2, 1}}}},
                        {0, {{{2, 0}, {3, 0}, {3, 0}, {3, 0}}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAfter);
    std::vector<std::vector<std::int64_t>> accounts;
    for (Walk walk : {&LiteralWalk, &FastWalk}) {
      int rows = 0;
      converter_.SetStopCheck([&] { return c.stopAfter > 0 && ++rows >= c.stopAfter; });
      unconverted_.clear();
      const Converter::Result result = RunWith(walk);
      EXPECT_EQ(result.outcome,
                c.stopAfter > 0 ? Converter::Outcome::kStopped : Converter::Outcome::kConverted);
      std::vector<std::int64_t> figures;
      for (int t = 0; t < kTableCount; ++t) {
        const TableRun& table = result.run.At(static_cast<Table>(t));
        const RecordOutcomes& a = table.account;
        EXPECT_EQ(a.Sum(), table.oldRecords) << t;
        EXPECT_EQ(a.stored, c.outcomes[static_cast<std::size_t>(t)][0]) << t;
        EXPECT_EQ(a.notConverted, c.outcomes[static_cast<std::size_t>(t)][1]) << t;
        EXPECT_EQ(a.unmatched, t == 2 ? 1 : 0) << t;
        figures.insert(figures.end(),
                       {a.stored, a.refused, a.unmatched, a.notReached, a.notConverted});
      }
      accounts.push_back(figures);
      ASSERT_FALSE(unconverted_.empty());
      EXPECT_EQ(unconverted_.front().outcome, "unmatched");
      EXPECT_EQ(unconverted_.front().reason, "no maintenance event of vehicle 'C3' on 01/01/1998");
    }
    EXPECT_EQ(accounts[0], accounts[1]);
  }
}

// What a run in a child process saw, written into memory it shares with the test.
struct ChildReport {
  int stage = 0;
  int outcome = -1;
  std::int32_t errorCount = 0;
  std::int32_t lostRows = 0;
  std::int32_t stored = 0;  // the vehicle table's stored tally
  std::int32_t attempted = 0;
  int writeFailure = 0;
  int commits = 0;         // failures told as "Commit"
  int otherFailures = 0;   // told as anything else
  int unnamedCommits = 0;  // "Commit" failures without the vehicle's key
  bool boxBeforeSummary = false;
};
constexpr int kDone = 100;

TEST_F(DamageTest, RowsLostWithAFailedCommitAreCountedAndStoredMeansInTheFile) {
  OldFiles files;
  for (int i = 0; i < 10000; ++i)
    files.vehicles.push_back(VehicleImage("V" + std::to_string(100000 + i), {{7, "a vehicle"}}));
  CreateDatabase();
  ASSERT_TRUE(OpenOldFiles(files));
  const auto limit = static_cast<rlim_t>(std::filesystem::file_size(DatabasePath()) + (128 << 10));

  void* memory = ::mmap(nullptr, sizeof(ChildReport), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* shared = new (memory) ChildReport{};
  const pid_t child = ::fork();
  if (child == 0) {
    // As the programs do: past the limit a write fails instead of killing the process.
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit fileSize{limit, limit};
    if (::setrlimit(RLIMIT_FSIZE, &fileSize) != 0) ::_exit(9);
    shared->stage = 1;
    const Converter::Result result = RunConversion();
    output::ReleaseOutputDatabase(output_);
    shared->outcome = static_cast<int>(result.outcome);
    shared->errorCount = result.run.errorCount;
    shared->lostRows = result.run.lostRows;
    shared->stored = result.run.At(Table::kVehicle).tally.stored;
    shared->attempted = result.run.vehicleCount();
    shared->writeFailure = result.run.writeFailure.number();
    for (const Seen& seen : failures_) {
      const bool commit = seen.statement == "Commit";
      shared->commits += commit ? 1 : 0;
      shared->otherFailures += commit ? 0 : 1;
      shared->unnamedCommits += commit && seen.vehicleKey.rfind('V', 0) != 0 ? 1 : 0;
    }
    const std::vector<R::Call> messages = host_.Messages();
    shared->boxBeforeSummary =
        messages.size() == 2 &&
        messages[0] == R::MessageCall(WriteFailureMessage(result.run), "Critical Error",
                                      host::Icon::kCritical) &&
        messages[1].title == "Information";
    shared->stage = kDone;
    ::_exit(0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  ::waitpid(child, &status, 0);
  const ChildReport report = *shared;
  ::munmap(memory, sizeof(ChildReport));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_EQ(report.stage, kDone);

  EXPECT_EQ(report.outcome, static_cast<int>(Converter::Outcome::kWriteFailed));
  EXPECT_EQ(report.writeFailure, dao::kDiskFull);
  EXPECT_GT(report.lostRows, 0);
  EXPECT_EQ(report.commits, report.lostRows);
  EXPECT_EQ(report.unnamedCommits, 0);
  EXPECT_EQ(report.errorCount, report.commits + report.otherFailures);
  // The run stopped at the failure, and what it calls stored is exactly what the file holds.
  EXPECT_LT(report.attempted, 10000);
  EXPECT_EQ(static_cast<std::size_t>(report.stored), Rows("vehicle").size());
  EXPECT_TRUE(report.boxBeforeSummary);
}

}  // namespace
}  // namespace wl::conversion::testing
