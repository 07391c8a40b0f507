// A writer killed without warning: the database stays sound and keeps every row that was
// stored more than 100 ms before the kill, whether it shares the file (write-ahead log) or
// holds it while writing (rollback journal). Stored rows of a shared file reach the database
// file itself within 100 ms, and its write-ahead log stays small however many rows are stored.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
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

constexpr int kMaxRows = 400000;
constexpr const char* kSchema = "CREATE TABLE t (k TEXT(24) NOT NULL UNIQUE, n LONG, pad LONGTEXT)";

// Written by the child after each Update returned, read by the parent after the kill.
struct SharedLog {
  std::atomic<std::int64_t> stored;
  std::int64_t storedAtNs[kMaxRows];  // steady clock, the same for both processes
};

std::int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// How the killed writer opens the file.
enum class Opened { kShared, kHeldWhileWriting };

[[noreturn]] void WriteRowsUntilKilled(const std::string& path, SharedLog& log, Opened opened) {
  auto database = opened == Opened::kShared ? testing::AdminWorkspace()->OpenDatabase(path)
                                            : testing::AdminWorkspace()->OpenDatabaseToInspect(
                                                  path, WriteMode::kHeldNewFile);
  if (!database.ok()) ::_exit(2);
  auto recordset = database.value()->CreateQueryDef("", "select * from t").value()->OpenRecordset();
  if (!recordset.ok()) ::_exit(3);
  Recordset& rows = *recordset.value();
  const std::string pad(200, 'p');
  for (int i = 0; i < kMaxRows; ++i) {
    if (!rows.AddNew().ok() || !rows.Fields().Item(0)->SetValue("row" + std::to_string(i)).ok() ||
        !rows.Fields().Item(1)->SetValue(static_cast<std::int32_t>(i)).ok() ||
        !rows.Fields().Item(2)->SetValue(pad).ok() || !rows.Update().ok()) {
      ::_exit(4);
    }
    log.storedAtNs[i] = NowNs();
    log.stored.store(i + 1, std::memory_order_release);
  }
  for (;;)
    ::pause();
}

class KilledWriterTest : public ::testing::TestWithParam<Opened> {};

TEST_P(KilledWriterTest, LeavesASoundDatabaseWithEveryRowOlderThan100Ms) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakeDatabase(path, kSchema);
  void* memory =
      ::mmap(nullptr, sizeof(SharedLog), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  auto* log = new (memory) SharedLog{};

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) WriteRowsUntilKilled(path, *log, GetParam());

  // Kill it well into a long run of inserts, at a moment that has nothing to do with commits.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (log->stored.load(std::memory_order_acquire) < 2000 &&
         std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(337));
  const std::int64_t killAt = NowNs();
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself with " << WEXITSTATUS(status);

  const std::int64_t stored = log->stored.load(std::memory_order_acquire);
  ASSERT_GE(stored, 2000);
  std::int64_t mustSurvive = 0;
  while (mustSurvive < stored && log->storedAtNs[mustSurvive] <= killAt - 100'000'000) {
    ++mustSurvive;
  }
  ::munmap(memory, sizeof(SharedLog));

  Peek peek(path);
  EXPECT_EQ(peek.Text("PRAGMA integrity_check"), "ok");
  const std::int64_t kept = std::stoll(peek.Text("SELECT count(*) FROM t"));
  EXPECT_GE(kept, mustSurvive) << stored << " rows stored before the kill";
  EXPECT_LE(kept, stored + 1);  // the kill may fall between Update and the log entry
  // The rows kept are the first ones, without gaps.
  EXPECT_EQ(peek.Text("SELECT coalesce(max(n) + 1, 0) FROM t"), std::to_string(kept));
}

INSTANTIATE_TEST_SUITE_P(Durability, KilledWriterTest,
                         ::testing::Values(Opened::kShared, Opened::kHeldWhileWriting),
                         [](const ::testing::TestParamInfo<Opened>& info) {
                           return info.param == Opened::kShared ? "Shared" : "HeldWhileWriting";
                         });

// Stores `count` rows with keys from `first` on, each with `pad` as its long text.
void StoreRows(Recordset& rows, int first, int count, const std::string& pad) {
  for (int i = first; i < first + count; ++i) {
    ASSERT_TRUE(rows.AddNew().ok());
    ASSERT_TRUE(rows.Fields().Item(0)->SetValue("row" + std::to_string(i)).ok());
    ASSERT_TRUE(rows.Fields().Item(1)->SetValue(static_cast<std::int32_t>(i)).ok());
    ASSERT_TRUE(rows.Fields().Item(2)->SetValue(pad).ok());
    ASSERT_TRUE(rows.Update().ok());
  }
}

// A fresh database with table t, open through the layer, with a record set on t.
struct Writer {
  explicit Writer(const std::string& path) {
    MakeDatabase(path, kSchema);
    database = testing::AdminWorkspace()->OpenDatabase(path).value();
    rows = database->CreateQueryDef("", "select * from t").value()->OpenRecordset().value();
  }
  std::shared_ptr<Database> database;
  std::shared_ptr<Recordset> rows;
};

// The rows of t in the database file alone, as a power loss would leave it if the log had not
// been synced.
std::string RowsInTheFileAlone(const TempDir& dir, const std::string& path) {
  const std::string copy = dir.File("copy.db");
  std::filesystem::remove(copy);
  std::filesystem::copy_file(path, copy);
  Peek peek(copy);
  if (peek.Text("PRAGMA integrity_check") != "ok") return "damaged";
  return peek.Text("SELECT count(*) FROM t");
}

TEST(DurabilityTest, StoredRowsReachTheDatabaseFileWithoutAFlush) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  Writer writer(path);
  StoreRows(*writer.rows, 0, 500, std::string(100, 'p'));
  // Long enough for a commit and the checkpoint after it, with room for a slow machine.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(RowsInTheFileAlone(dir, path), "500");
}

TEST(DurabilityTest, AReaderOfAnOlderStateHoldsRowsInTheLogButFailsNoFlush) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  Writer writer(path);
  StoreRows(*writer.rows, 0, 10, "p");
  ASSERT_TRUE(writer.database->Flush().ok());
  Peek reader(path);
  ASSERT_EQ(reader.Exec("BEGIN; SELECT count(*) FROM t"), 0);

  StoreRows(*writer.rows, 10, 10, "p");
  EXPECT_TRUE(writer.database->Flush().ok());
  EXPECT_EQ(RowsInTheFileAlone(dir, path), "10");  // the rest waits in the (synced) log

  ASSERT_EQ(reader.Exec("COMMIT"), 0);
  EXPECT_TRUE(writer.database->Flush().ok());
  EXPECT_EQ(RowsInTheFileAlone(dir, path), "20");
}

TEST(DurabilityTest, TheLogStaysSmallOverALongRun) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  Writer writer(path);
  // About three times the log's limit in all. The log may pass the limit by what one
  // transaction writes: 40 ms of rows, tens of thousands of these on a fast machine.
  constexpr std::uintmax_t kLogLimit = 64u << 20;
  const std::string pad(600, 'p');
  std::uintmax_t largest = 0;
  for (int batch = 0; batch < 60; ++batch) {
    StoreRows(*writer.rows, batch * 5000, 5000, pad);
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path + "-wal", error);
    if (!error) largest = std::max(largest, size);
  }
  EXPECT_GT(largest, 0u);
  EXPECT_LT(largest, kLogLimit + (32u << 20));
  ASSERT_TRUE(writer.database->Flush().ok());
  Peek peek(path);
  EXPECT_EQ(peek.Text("SELECT count(*) FROM t"), "300000");
}

}  // namespace
}  // namespace wl::dao
