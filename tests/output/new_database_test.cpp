// The empty output database made from the built-in schema.

#include "output/new_database.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "output/output_connection.h"
#include "platform/host/recording_host.h"
#include "tests/platform/dao/dao_test_support.h"

namespace wl::output {
namespace {

using dao::testing::Peek;
using dao::testing::ReadBytes;
using dao::testing::TempDir;
using dao::testing::WriteBytes;
using util::Table;

// An existing file must make the creation fail with kDatabaseExists, and the next check proves its
// bytes were left untouched rather than truncated or replaced.
TEST(NewDatabaseTest, RefusesToOverwriteAnExistingFile) {
  TempDir dir;
  const std::string path = dir.File("Wrenlog.DB");
  WriteBytes(path, "someone's data");
  EXPECT_EQ(CreateEmptyOutputDatabase(path).number(), dao::kDatabaseExists);
  EXPECT_EQ(ReadBytes(path), "someone's data");
}

// The names in a folder.
std::set<std::string> Names(const std::string& folder) {
  // A set makes the comparison independent of the unspecified order of directory_iterator; names
  // starting with a dot are listed too.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// The number of a process that has ended (and been reaped), so names no running one.
pid_t EndedProcess() {
  // _exit leaves the child at once, running none of the atexit handlers or stream flushes it
  // inherited from the test process.
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST(NewDatabaseTest, ALinkAtThePathIsAFileThereAndIsNotFollowed) {
  TempDir dir;
  const std::string path = dir.File("Wrenlog.DB");
  // The link's target does not exist, so a check that followed it would find no file; the listing
  // afterwards proves nothing was made at the target either.
  std::filesystem::create_symlink(dir.File("elsewhere.DB"), path);
  EXPECT_EQ(CreateEmptyOutputDatabase(path).number(), dao::kDatabaseExists);
  EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Wrenlog.DB"});
}

TEST(NewDatabaseTest, TemporariesOfEndedProcessesGoAndOnlyThose) {
  TempDir dir;
  const std::string dead = std::to_string(EndedProcess());
  // The test's parent runs for as long as the test does, so this number stands for a making still
  // in progress.
  const std::string live = std::to_string(::getppid());
  // Each name is a dot, a database name, the ended process's number and .new-db.tmp, maybe
  // followed by -wal or -shm; the shop-2 name shows that temporaries of other database names are
  // swept too.
  const std::set<std::string> abandoned = {
      ".Wrenlog.DB." + dead + ".new-db.tmp", ".Wrenlog.DB." + dead + ".new-db.tmp-wal",
      ".Wrenlog.DB." + dead + ".new-db.tmp-shm", ".shop-2.DB." + dead + ".new-db.tmp"};
  // Each kept name breaks that pattern once: a live number, no leading dot, a number followed by
  // x, no number at all, or a trailing .bak.
  const std::set<std::string> kept = {
      ".shop-3.DB." + live + ".new-db.tmp",  // being made by a running process
      "shop-4.DB." + dead + ".new-db.tmp",   // not hidden: not one of ours
      ".shop-5.DB." + dead + "x.new-db.tmp",    ".shop-6.DB.new-db.tmp",
      ".shop-7.DB." + dead + ".new-db.tmp.bak", "notes.txt"};
  for (const auto& names : {abandoned, kept}) {
    for (const auto& name : names)
      WriteBytes(dir.File(name), "x");
  }
  ASSERT_TRUE(CreateEmptyOutputDatabase(dir.File("Wrenlog.DB")).ok());
  std::set<std::string> expected = kept;
  expected.insert("Wrenlog.DB");
  EXPECT_EQ(Names(dir.Path()), expected);
}

// A process killed at any moment of the making leaves either no database or an empty one that
// opens; the next making into the folder removes what it left and succeeds (or finds the
// database there). The kill comes a little later each time round, until the making was over
// before it.
TEST(NewDatabaseTest, AKillWhileMakingLeavesNoDatabaseOrAWholeOne) {
  TempDir dir;
  const std::string path = dir.File("Wrenlog.DB");
  bool finishedFirst = false;
  for (int step = 0; step < 200 && !finishedFirst; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    // Only the database is removed between rounds; a killed child's temporaries stay for the next
    // making to sweep.
    std::filesystem::remove(path);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(CreateEmptyOutputDatabase(path).ok() ? 0 : 1);
    // The delay grows by 3 ms per step, from 0 at step 0 to 597 ms at step 199, so the kill lands
    // at ever later points of the making.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * step));
    ::kill(child, SIGKILL);
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    // True only when the child reached _exit before SIGKILL arrived; otherwise the loop goes on
    // with a longer delay.
    finishedFirst = WIFEXITED(raw);
    if (finishedFirst) {
      EXPECT_EQ(WEXITSTATUS(raw), 0);
    }
    // A database left by a kill must be whole: it opens, and a further making refuses to replace
    // it.
    if (std::filesystem::exists(path)) {
      OutputConnection connection;
      EXPECT_TRUE(OpenOutputDatabaseAt(connection, path)) << connection.lastFailure.ToString();
      EXPECT_EQ(CreateEmptyOutputDatabase(path).number(), dao::kDatabaseExists);
    } else {
      // No database means the child was killed before it finished; the making here must succeed
      // and also sweep that child's temporaries, since the listing may hold only the database.
      EXPECT_FALSE(finishedFirst);
      EXPECT_TRUE(CreateEmptyOutputDatabase(path).ok());
      EXPECT_EQ(Names(dir.Path()), std::set<std::string>{"Wrenlog.DB"});
    }
  }
}

TEST(NewDatabaseTest, HoldsTheFiveTablesEmpty) {
  TempDir dir;
  const std::string path = dir.File("new.db");
  ASSERT_TRUE(CreateEmptyOutputDatabase(path).ok());
  Peek peek(path);
  EXPECT_EQ(peek.Text("SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master "
                      "WHERE type = 'table' ORDER BY name)"),
            "fuel images maintenance parts vehicle");
  // The fuel table's columns and rows are not checked here; only its name in the list above is.
  for (const auto& [table, columns] : {std::pair{"vehicle", "72"}, std::pair{"maintenance", "11"},
                                       std::pair{"parts", "9"}, std::pair{"images", "5"}}) {
    EXPECT_EQ(peek.Text(std::string("SELECT count(*) FROM pragma_table_info('") + table + "')"),
              columns)
        << table;
    EXPECT_EQ(peek.Text(std::string("SELECT count(*) FROM ") + table), "0") << table;
  }
}

// Every column the converter writes has the type its value rule calls for, so that each
// value the mappings produce fits; read against the vehicle mapping's ordinal table.
TEST(NewDatabaseTest, VehicleColumnTypesFollowTheValueRules) {
  const char* const expected[72] = {
      "TEXT(4)",  "TEXT(24)", "TEXT(24)", "TEXT(16)", "TEXT(24)", "TEXT(24)", "TEXT(24)",
      "TEXT(16)", "TEXT(24)", "DOUBLE",   "DOUBLE",   "DOUBLE",   "TEXT(16)", "TEXT(16)",
      "LONGTEXT", "TEXT(24)", "DOUBLE",   "TEXT(24)", "TEXT(24)", "TEXT(8)",  "TEXT(8)",
      "TEXT(24)", "DOUBLE",   "TEXT(24)", "DOUBLE",   "TEXT(24)", "TEXT(50)", "TEXT(16)",
      "TEXT(24)", "TEXT(16)", "TEXT(24)", "TEXT(24)", "TEXT(24)", "LONGTEXT", "DOUBLE",
      "DOUBLE",   "DOUBLE",   "TEXT(24)", "DATETIME", "TEXT(24)", "DATETIME", "TEXT(24)",
      "TEXT(50)", "TEXT(24)", "TEXT(40)", "TEXT(40)", "TEXT(40)", "TEXT(40)", "TEXT(12)",
      "DOUBLE",   "DATETIME", "DATETIME", "DOUBLE",   "TEXT(40)", "TEXT(40)", "TEXT(40)",
      "DOUBLE",   "DATETIME", "LONGTEXT", "DOUBLE",   "DOUBLE",   "DOUBLE",   "DOUBLE",
      "TEXT(24)", "TEXT(24)", "TEXT(24)", "TEXT(24)", "TEXT(24)", "TEXT(24)", "TEXT(24)",
      "DOUBLE",   "DATETIME"};
  TempDir dir;
  const std::string path = dir.File("new.db");
  ASSERT_TRUE(CreateEmptyOutputDatabase(path).ok());
  Peek peek(path);
  for (int ordinal = 0; ordinal < 72; ++ordinal) {
    EXPECT_EQ(peek.Text("SELECT type FROM pragma_table_info('vehicle') WHERE cid = " +
                        std::to_string(ordinal)),
              expected[ordinal])
        << "ordinal " << ordinal;
  }
}

TEST(NewDatabaseTest, AVehicleRowKeepsTextsAsTextsAndFillsTheUnwrittenColumns) {
  TempDir dir;
  host::RecordingHost host;
  // OpenOutputDatabase looks for Wrenlog.DB in the host's program directory, so this points it at
  // the file made below.
  host.programDirectory = dir.Path();
  ASSERT_TRUE(CreateEmptyOutputDatabase(dir.File("Wrenlog.DB")).ok());
  OutputConnection connection;
  ASSERT_TRUE(OpenOutputDatabase(connection, host));
  dao::Recordset& vehicle = *connection.recordsets[Table::kVehicle];
  ASSERT_TRUE(vehicle.AddNew().ok());
  // Leading zeros must survive: the check below expects the text '0012', not the number 12.
  EXPECT_TRUE(vehicle.Fields().Item(0)->SetValue("0012").ok());
  EXPECT_TRUE(vehicle.Fields().Item(4)->SetValue("A1").ok());
  EXPECT_TRUE(vehicle.Fields().Item(9)->SetValue(6.0).ok());
  // The check below expects this stored as '1998-03-05 00:00:00', so 03 is read as the month and
  // 05 as the day.
  EXPECT_TRUE(vehicle.Fields().Item(38)->SetValue("03/05/1998").ok());
  EXPECT_TRUE(vehicle.Fields().Item(41)->SetValue("unknown").ok());
  EXPECT_TRUE(vehicle.Fields()
                  .Item(42)
                  ->SetValue("Imported Record - Not available in prior database")
                  .ok());
  // Twenty-four spaces must be kept as given, not trimmed to an empty text.
  EXPECT_TRUE(vehicle.Fields().Item(69)->SetValue(std::string(24, ' ')).ok());
  ASSERT_TRUE(vehicle.Update().ok());
  ASSERT_TRUE(vehicle.AddNew().ok());
  EXPECT_TRUE(vehicle.Fields().Item(4)->SetValue("a1").ok());
  // "a1" differs from the first row's "A1" only in letter case, yet the update fails with
  // kDuplicateKey, so the key on field 4 ignores case.
  EXPECT_EQ(vehicle.Update().number(), dao::kDuplicateKey);
  ASSERT_TRUE(FlushOutput(connection).ok());

  Peek peek(dir.File("Wrenlog.DB"));
  EXPECT_EQ(peek.Text("SELECT quote(DT_YEAR) || quote(CYLINDERS) || quote(PURCHASE_DATE) || "
                      "quote(KEY_CODE) FROM vehicle"),
            "'0012'6.0'1998-03-05 00:00:00''                        '");
  // None of these columns was set on the row; quote() tells the empty text '' apart from NULL, so
  // each default is checked exactly.
  EXPECT_EQ(
      peek.Text("SELECT quote(USER_NUMBER1) || quote(USER_TEXT4) || quote(MAKE) FROM vehicle"),
      "0.0''NULL");
}

}  // namespace
}  // namespace wl::output
