// Writes that fail: rows answered as stored are in the file unless Progress() names them as
// lost, a lost transaction never lands later, and the failure sticks. The file-size limit
// stands in for a full disk; it is set in a child process, which ignores SIGXFSZ as the
// programs do.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/dao/query_def.h"
#include "platform/dao/recordset.h"
#include "tests/platform/dao/dao_test_support.h"

namespace wl::dao {
namespace {

using testing::MakeDatabase;
using testing::Peek;
using testing::TempDir;

constexpr const char* kSchema = "CREATE TABLE t (k TEXT(24) NOT NULL UNIQUE, n LONG, pad LONGTEXT)";

// What a child saw, written into memory it shares with the test.
struct Report {
  int stage = 0;               // how far the child got; kDone at the end
  std::uint64_t answered = 0;  // Updates that answered success, as the child counted them
  std::uint64_t stored = 0;    // Progress() right after the failure
  std::uint64_t committed = 0;
  int failure = 0;
  char message[256] = {};
  int laterUpdate = 0;  // what an Update after the failure answered
  int laterFlush = 0;   // and a Flush
  std::uint64_t storedLater = 0;
};
constexpr int kDone = 100;

void Keep(Report& report, const WriteProgress& progress) {
  report.stored = progress.stored;
  report.committed = progress.committed;
  report.failure = progress.failure.number();
  std::strncpy(report.message, progress.failure.message().c_str(), sizeof report.message - 1);
}

// Runs `body` in a child process and returns its report once it has ended by itself.
Report InChild(const std::function<void(Report&)>& body) {
  void* memory =
      ::mmap(nullptr, sizeof(Report), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return Report{};
  auto* shared = new (memory) Report{};
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    body(*shared);
    ::_exit(0);
  }
  int status = 0;
  if (child > 0) ::waitpid(child, &status, 0);
  Report report = *shared;
  ::munmap(memory, sizeof(Report));
  if (child < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) report.stage = -report.stage;
  return report;
}

void LimitFileSize(rlim_t bytes) {
  const rlimit limit{bytes, bytes};
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(9);
}

Status AddRow(Recordset& rows, int n, const std::string& pad) {
  if (Status status = rows.AddNew(); !status.ok()) return status;
  (void)rows.Fields().Item(0)->SetValue("row" + std::to_string(n));
  (void)rows.Fields().Item(1)->SetValue(static_cast<std::int32_t>(n));
  (void)rows.Fields().Item(2)->SetValue(pad);
  return rows.Update();
}

struct Opened {
  std::shared_ptr<Database> database;
  std::shared_ptr<Recordset> rows;
};

Opened Open(const std::string& path, bool exclusive) {
  Opened opened;
  auto database = testing::AdminWorkspace()->OpenDatabase(path, exclusive);
  if (!database.ok()) ::_exit(2);
  opened.database = database.value();
  auto rows = opened.database->CreateQueryDef("", "select * from t").value()->OpenRecordset();
  if (!rows.ok()) ::_exit(3);
  opened.rows = rows.value();
  return opened;
}

// After a failure, the rest of the child's story: later calls answer it and store nothing.
void AfterTheFailure(Report& report, Opened& opened) {
  report.laterUpdate = AddRow(*opened.rows, 999999, "late").number();
  report.laterFlush = opened.database->Flush().number();
  report.storedLater = opened.database->Progress().stored;
}

// The file as a fresh reader finds it: the rows kept must be exactly rows 0 .. committed-1.
void ExpectTheFileHoldsTheCommittedRows(const std::string& path, const Report& report) {
  Peek peek(path);
  EXPECT_EQ(peek.Text("PRAGMA integrity_check"), "ok");
  EXPECT_EQ(peek.Text("SELECT count(*) FROM t"), std::to_string(report.committed));
  EXPECT_EQ(peek.Text("SELECT coalesce(max(n) + 1, 0) FROM t"), std::to_string(report.committed));
}

const char* ModeName(bool exclusive) {
  return exclusive ? "exclusive" : "shared";
}

TEST(WriteFailureTest, ProgressCountsStoredRowsAndCommitsButNotRefusedOnes) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakeDatabase(path, kSchema);
  Opened opened;
  {
    auto database = testing::AdminWorkspace()->OpenDatabase(path);
    ASSERT_TRUE(database.ok());
    opened.database = database.value();
    opened.rows =
        opened.database->CreateQueryDef("", "select * from t").value()->OpenRecordset().value();
  }
  EXPECT_EQ(opened.database->Progress().stored, 0u);
  ASSERT_TRUE(AddRow(*opened.rows, 0, "p").ok());
  ASSERT_TRUE(AddRow(*opened.rows, 1, "p").ok());
  EXPECT_EQ(AddRow(*opened.rows, 1, "p").number(), kDuplicateKey);
  ASSERT_TRUE(AddRow(*opened.rows, 2, "p").ok());
  EXPECT_EQ(opened.database->Progress().stored, 3u);
  ASSERT_TRUE(opened.database->Flush().ok());
  const WriteProgress progress = opened.database->Progress();
  EXPECT_EQ(progress.stored, 3u);
  EXPECT_EQ(progress.committed, 3u);
  EXPECT_TRUE(progress.failure.ok());
}

TEST(WriteFailureTest, RowsPastTheFileSizeLimitAreCountedExactlyAndNeverLand) {
  for (const bool exclusive : {false, true}) {
    SCOPED_TRACE(ModeName(exclusive));
    TempDir dir;
    const std::string path = dir.File("t.db");
    MakeDatabase(path, kSchema);
    const Report report = InChild([&](Report& report) {
      Opened opened = Open(path, exclusive);
      report.stage = 1;
      LimitFileSize(2 << 20);
      const std::string pad(300, 'p');
      for (int n = 0; n < 100000; ++n) {
        if (Status status = AddRow(*opened.rows, n, pad); !status.ok()) break;
        ++report.answered;
        // Commits at a steady pace whatever the speed of the machine; one that only fails to
        // checkpoint loses nothing and stops nothing.
        if (n % 1000 == 999) (void)opened.database->Flush();
      }
      report.stage = 2;
      Keep(report, opened.database->Progress());
      AfterTheFailure(report, opened);
      opened = Opened{};  // closes the database, as a program ends
      report.stage = kDone;
    });
    ASSERT_EQ(report.stage, kDone);
    EXPECT_EQ(report.failure, kDiskFull) << report.message;
    EXPECT_NE(std::strstr(report.message, "File too large"), nullptr) << report.message;
    EXPECT_EQ(report.stored, report.answered);
    EXPECT_GT(report.committed, 0u);
    EXPECT_LE(report.committed, report.stored);
    EXPECT_EQ(report.laterUpdate, kDiskFull);
    EXPECT_EQ(report.laterFlush, kDiskFull);
    EXPECT_EQ(report.storedLater, report.stored);
    ExpectTheFileHoldsTheCommittedRows(path, report);
  }
}

TEST(WriteFailureTest, ACommitFailedByTheCommittingThreadIsAnsweredAtTheNextRow) {
  for (const bool exclusive : {false, true}) {
    SCOPED_TRACE(ModeName(exclusive));
    TempDir dir;
    const std::string path = dir.File("t.db");
    MakeDatabase(path, kSchema);
    const Report report = InChild([&](Report& report) {
      Opened opened = Open(path, exclusive);
      for (int n = 0; n < 10; ++n) {
        if (!AddRow(*opened.rows, n, "p").ok()) ::_exit(4);
      }
      if (!opened.database->Flush().ok()) ::_exit(5);
      report.stage = 1;
      LimitFileSize(512 << 10);
      // One row larger than the limit: the INSERT stays in memory, its commit cannot.
      if (!AddRow(*opened.rows, 10, std::string(2 << 20, 'p')).ok()) ::_exit(6);
      report.answered = 11;
      // Only the committing thread commits now; wait until it has tried.
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (opened.database->Progress().failure.ok() &&
             std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      report.stage = 2;
      Keep(report, opened.database->Progress());
      AfterTheFailure(report, opened);
      opened = Opened{};
      report.stage = kDone;
    });
    ASSERT_EQ(report.stage, kDone);
    EXPECT_EQ(report.failure, kDiskFull) << report.message;
    EXPECT_EQ(report.stored, 11u);
    EXPECT_EQ(report.committed, 10u);
    EXPECT_EQ(report.laterUpdate, kDiskFull);
    EXPECT_EQ(report.laterFlush, kDiskFull);
    EXPECT_EQ(report.storedLater, 11u);
    ExpectTheFileHoldsTheCommittedRows(path, report);
  }
}

TEST(WriteFailureTest, AnInsertThatCostsTheTransactionLosesItsRowsForGood) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakeDatabase(path, kSchema);
  const Report report = InChild([&](Report& report) {
    Opened opened = Open(path, false);
    for (int n = 0; n < 10; ++n) {
      if (!AddRow(*opened.rows, n, "p").ok()) ::_exit(4);
    }
    if (!opened.database->Flush().ok()) ::_exit(5);
    // A row larger than the connection's page cache: SQLite writes pages out to the log while
    // the INSERT runs, meets the limit there and ends the whole transaction itself. It waits
    // ready in a record set of its own, so that it follows the small rows at once, before the
    // transaction of those is due.
    auto bigRows = opened.database->CreateQueryDef("", "select * from t").value()->OpenRecordset();
    if (!bigRows.ok() || !bigRows.value()->AddNew().ok() ||
        !bigRows.value()->Fields().Item(0)->SetValue("big").ok() ||
        !bigRows.value()->Fields().Item(2)->SetValue(std::string(72 << 20, 'p')).ok()) {
      ::_exit(6);
    }
    report.stage = 1;
    LimitFileSize(4 << 20);
    for (int n = 10; n < 15; ++n) {
      if (!AddRow(*opened.rows, n, "p").ok()) ::_exit(6);
    }
    const Status big = bigRows.value()->Update();
    report.answered = 15;
    report.stage = 2;
    Keep(report, opened.database->Progress());
    if (big.number() != report.failure) ::_exit(7);
    AfterTheFailure(report, opened);
    bigRows.value().reset();
    opened = Opened{};
    report.stage = kDone;
  });
  ASSERT_EQ(report.stage, kDone);
  EXPECT_EQ(report.failure, kDiskFull) << report.message;
  EXPECT_EQ(report.stored, 15u);
  EXPECT_EQ(report.committed, 10u);
  EXPECT_EQ(report.laterUpdate, kDiskFull);
  EXPECT_EQ(report.laterFlush, kDiskFull);
  ExpectTheFileHoldsTheCommittedRows(path, report);
}

}  // namespace
}  // namespace wl::dao
