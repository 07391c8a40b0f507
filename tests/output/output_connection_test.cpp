// The open sequence of the output database and the filing of its record sets.

#include "output/output_connection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "output/new_database.h"
#include "platform/host/recording_host.h"
#include "tests/platform/dao/dao_test_support.h"

namespace wl::output {
namespace {

using dao::testing::Peek;
using dao::testing::TempDir;
using util::Table;

// Each test gets a fresh temporary folder as the host's program directory, and path_ names the
// Wrenlog.DB that OpenOutputDatabase opens there.
class OutputConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_.programDirectory = dir_.Path();
    path_ = dir_.File("Wrenlog.DB");
  }
  // Tests that need a database call this first; SetUp makes no file, which the test for a missing
  // database relies on.
  void MakeOutputDatabase() { ASSERT_TRUE(CreateEmptyOutputDatabase(path_).ok()); }

  TempDir dir_;
  host::RecordingHost host_;
  std::string path_;
  OutputConnection connection_;
};

TEST_F(OutputConnectionTest, OpenFillsEveryMemberButFuel) {
  MakeOutputDatabase();
  ASSERT_TRUE(OpenOutputDatabase(connection_, host_)) << connection_.lastFailure.ToString();

  // The engine's default user is admin with an empty password, and the workspace below takes that
  // same user.
  EXPECT_EQ(connection_.engine->DefaultUser(), "admin");
  EXPECT_EQ(connection_.engine->DefaultPassword(), "");
  EXPECT_EQ(connection_.workspace->Name(), "MainWS");
  EXPECT_EQ(connection_.workspace->UserName(), "admin");
  // The workspace is filed in the engine's collection under MainWS, and it is the very object the
  // connection holds.
  EXPECT_EQ(connection_.engine->Workspaces().Item("MainWS").value(), connection_.workspace);
  EXPECT_EQ(connection_.outputPath, dir_.Path() + "/Wrenlog.DB");
  EXPECT_EQ(connection_.vehicleQuery->Sql(), "select * from vehicle order by DT_YEAR");
  EXPECT_EQ(connection_.recordsets[Table::kVehicle]->TableName(), "vehicle");
  EXPECT_EQ(connection_.recordsets[Table::kVehicle]->Fields().Count(), 72);
  EXPECT_EQ(connection_.recordsets[Table::kVehicle]->Fields().Item(0)->Name(), "DT_YEAR");
  EXPECT_EQ(connection_.recordsets[Table::kMaintenance]->Fields().Count(), 11);
  EXPECT_EQ(connection_.recordsets[Table::kParts]->Fields().Count(), 9);
  EXPECT_EQ(connection_.recordsets[Table::kImages]->Fields().Count(), 5);
  // The open fills only the four mapped record sets; fuel stays null until OpenTableRecordset is
  // asked for the fuel table, as a later test shows.
  EXPECT_EQ(connection_.fuel, nullptr);
  EXPECT_TRUE(connection_.lastFailure.ok());
}

TEST_F(OutputConnectionTest, TheSeparatorIsAddedEvenAfterOne) {
  MakeOutputDatabase();
  // The separator is appended without looking for a trailing one, so a directory ending in "/"
  // gives a doubled "//" that the file system still resolves.
  host_.programDirectory = dir_.Path() + "/";
  ASSERT_TRUE(OpenOutputDatabase(connection_, host_));
  EXPECT_EQ(connection_.outputPath, dir_.Path() + "//Wrenlog.DB");
}

TEST_F(OutputConnectionTest, AMissingDatabaseFailsAtTheOpenStepAndLeavesTheLaterMembersEmpty) {
  // With no file in the folder the open step fails with kFileNotFound; the engine and workspace
  // made before it stay set, and every member from the database on stays null.
  EXPECT_FALSE(OpenOutputDatabase(connection_, host_));
  EXPECT_EQ(connection_.lastFailure.number(), dao::kFileNotFound);
  EXPECT_NE(connection_.engine, nullptr);
  EXPECT_NE(connection_.workspace, nullptr);
  EXPECT_EQ(connection_.database, nullptr);
  EXPECT_EQ(connection_.vehicleQuery, nullptr);
  EXPECT_EQ(connection_.recordsets[Table::kVehicle], nullptr);
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(OutputConnectionTest, ASecondOpenReusesTheEngineAndReplacesMainWS) {
  MakeOutputDatabase();
  ASSERT_TRUE(OpenOutputDatabase(connection_, host_));
  const auto engine = connection_.engine;
  const auto firstWorkspace = connection_.workspace;
  const auto firstVehicle = connection_.recordsets[Table::kVehicle];
  ASSERT_TRUE(OpenOutputDatabase(connection_, host_)) << connection_.lastFailure.ToString();
  EXPECT_EQ(connection_.engine, engine);
  EXPECT_NE(connection_.workspace, firstWorkspace);
  // The new MainWS replaces the old one rather than sitting beside it, so the engine still holds
  // exactly one workspace.
  EXPECT_EQ(engine->Workspaces().Count(), 1);
  EXPECT_EQ(engine->Workspaces().Item(0).value(), connection_.workspace);
  EXPECT_NE(connection_.recordsets[Table::kVehicle], firstVehicle);
}

TEST_F(OutputConnectionTest, AFailedLaterStepKeepsWhatEarlierStepsReplaced) {
  // A database without table images: steps up to parts succeed, the images step fails.
  dao::testing::MakeDatabase(
      path_,
      "CREATE TABLE vehicle (DT_YEAR TEXT(4));"
      "CREATE TABLE maintenance (a TEXT(5)); CREATE TABLE parts (b TEXT(5))");
  // The missing table is what gets reported, not the short column lists, and the record sets
  // opened before the images step keep their objects.
  ASSERT_FALSE(OpenOutputDatabase(connection_, host_));
  EXPECT_EQ(connection_.lastFailure.number(), dao::kTableNotFound);
  EXPECT_NE(connection_.database, nullptr);
  EXPECT_NE(connection_.recordsets[Table::kVehicle], nullptr);
  EXPECT_NE(connection_.recordsets[Table::kMaintenance], nullptr);
  EXPECT_NE(connection_.recordsets[Table::kParts], nullptr);
  EXPECT_EQ(connection_.recordsets[Table::kImages], nullptr);
}

TEST_F(OutputConnectionTest, AFailedReopenKeepsTheObjectsOfTheEarlierOpen) {
  MakeOutputDatabase();
  ASSERT_TRUE(OpenOutputDatabase(connection_, host_));
  const auto database = connection_.database;
  const auto vehicle = connection_.recordsets[Table::kVehicle];
  // No folder of this name exists, so the reopen fails at the open step and must not disturb what
  // the first open filled in.
  host_.programDirectory = dir_.File("elsewhere");
  EXPECT_FALSE(OpenOutputDatabase(connection_, host_));
  EXPECT_EQ(connection_.database, database);
  EXPECT_EQ(connection_.recordsets[Table::kVehicle], vehicle);
}

// Whatever refuses a database at the open (a table without a column the rows need, a table
// missing, a database of another program) refuses it before the first write: the file is left
// byte for byte, in either journal mode, with no file of SQLite's beside it.
TEST_F(OutputConnectionTest, ADatabaseRefusedAtTheOpenIsLeftAsItWas) {
  struct Case {
    const char* name;
    const char* change;  // made to an empty output database
    int failure;
  };
  const Case cases[] = {
      {"a column dropped", "ALTER TABLE parts DROP COLUMN VENDOR", dao::kItemNotFound},
      {"a column renamed", "ALTER TABLE vehicle RENAME COLUMN MAKE TO BRAND", dao::kItemNotFound},
      {"a table missing", "DROP TABLE images", dao::kTableNotFound},
      {"another program's database",
       "DROP TABLE vehicle; DROP TABLE maintenance; DROP TABLE parts; DROP TABLE images; "
       "DROP TABLE fuel; CREATE TABLE notes (text TEXT)",
       dao::kTableNotFound},
  };
  for (const Case& c : cases) {
    for (const char* mode : {"delete", "wal"}) {
      SCOPED_TRACE(std::string(c.name) + ", journal mode " + mode);
      std::filesystem::remove(path_);
      MakeOutputDatabase();
      {
        Peek peek(path_);
        ASSERT_EQ(peek.Exec(c.change), 0);
        ASSERT_EQ(peek.Text(std::string("PRAGMA journal_mode=") + mode), mode);
      }
      const std::string before = dao::testing::ReadBytes(path_);
      OutputConnection connection;
      EXPECT_FALSE(OpenOutputDatabaseAt(connection, path_));
      EXPECT_EQ(connection.lastFailure.number(), c.failure) << connection.lastFailure.ToString();
      // Replacing the connection destroys every object the failed open made, so anything they
      // would write or leave beside the file is on disk before the checks below.
      connection = OutputConnection();  // every object of the open let go
      EXPECT_EQ(dao::testing::ReadBytes(path_), before);
      // None of SQLite's side files, for either journal mode, may remain beside the database.
      for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(std::filesystem::exists(path_ + suffix)) << suffix;
    }
  }
}

// A dry run opens a copy in memory, or a new database made there, with every record set the
// run has; it fails where the open of the file would: a file that is not there, or one this
// user may not write.
TEST_F(OutputConnectionTest, ACopyInMemoryOpensAndFailsAsTheFileWould) {
  // With newDatabase true the schema is built in memory, so no file is needed and none is made.
  ASSERT_TRUE(OpenOutputDatabaseInMemory(connection_, path_, /*newDatabase=*/true))
      << connection_.lastFailure.ToString();
  EXPECT_EQ(connection_.recordsets[Table::kVehicle]->Fields().Count(), 72);
  EXPECT_FALSE(std::filesystem::exists(path_));
  // Without newDatabase the file must exist to be copied, and its absence gives the same
  // kFileNotFound as an open of the file.
  EXPECT_FALSE(OpenOutputDatabaseInMemory(connection_, path_, false));
  EXPECT_EQ(connection_.lastFailure.number(), dao::kFileNotFound);

  MakeOutputDatabase();
  ASSERT_TRUE(OpenOutputDatabaseInMemory(connection_, path_, false))
      << connection_.lastFailure.ToString();
  EXPECT_EQ(connection_.recordsets[Table::kImages]->Fields().Count(), 5);
  // Root ignores permission bits, so the read-only case below could not fail for it.
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  // Only the owner's read bit is left, so the user may read the file but not write it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_read);
  OutputConnection onFile;
  EXPECT_FALSE(OpenOutputDatabaseAt(onFile, path_));
  EXPECT_FALSE(OpenOutputDatabaseInMemory(connection_, path_, false));
  // The in-memory copy must fail with the same number as the open of the file itself.
  EXPECT_EQ(connection_.lastFailure.number(), onFile.lastFailure.number());
}

TEST_F(OutputConnectionTest, RecordSetsAreFiledByTheExactTableName) {
  MakeOutputDatabase();
  ASSERT_TRUE(OpenOutputDatabase(connection_, host_));
  const auto parts = connection_.recordsets[Table::kParts];
  // Names that differ from a table name in case, by a trailing space or by an extra letter, and
  // the empty name, still open but are filed nowhere: the parts slot keeps its object and fuel
  // stays null.
  for (const char* name : {"Parts", "parts ", "fuels", ""}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(OpenTableRecordset(connection_, "select * from parts", name).ok());
    EXPECT_EQ(connection_.recordsets[Table::kParts], parts);
    EXPECT_EQ(connection_.fuel, nullptr);
  }
  EXPECT_TRUE(OpenTableRecordset(connection_, "select * from fuel", "fuel").ok());
  ASSERT_NE(connection_.fuel, nullptr);
  EXPECT_EQ(connection_.fuel->TableName(), "fuel");
  // A query that fails leaves the slot named by the table untouched, so parts keeps the record set
  // made by the open.
  EXPECT_EQ(OpenTableRecordset(connection_, "select * from nowhere", "parts").number(),
            dao::kTableNotFound);
  EXPECT_EQ(connection_.recordsets[Table::kParts], parts);
}

TEST_F(OutputConnectionTest, RowsAreDurableAfterFlushAndAfterTheDatabaseIsReleased) {
  MakeOutputDatabase();
  ASSERT_TRUE(OpenOutputDatabase(connection_, host_));
  auto addImage = [&](const char* fileName) {
    dao::Recordset& images = *connection_.recordsets[Table::kImages];
    ASSERT_TRUE(images.AddNew().ok());
    ASSERT_TRUE(images.Fields().Item(1)->SetValue(fileName).ok());
    ASSERT_TRUE(images.Fields().Item(2)->SetValue("KEY").ok());
    ASSERT_TRUE(images.Fields().Item(4)->SetValue(std::int16_t{0}).ok());
    ASSERT_TRUE(images.Update().ok());
  };
  addImage("a.jpg");
  ASSERT_TRUE(FlushOutput(connection_).ok());
  // A second connection sees the row after FlushOutput, so the flush put it on disk.
  EXPECT_EQ(Peek(path_).Text("SELECT count(*) FROM images"), "1");

  addImage("b.jpg");
  // The second row is never flushed; releasing the database writes it and leaves the database
  // member null.
  ReleaseOutputDatabase(connection_);
  EXPECT_EQ(connection_.database, nullptr);
  EXPECT_EQ(Peek(path_).Text("SELECT count(*) FROM images"), "2");
  EXPECT_TRUE(FlushOutput(connection_).ok());
}

// A database this run made is the run's alone from its first row until the rows are flushed,
// and written with a rollback journal; one that was there before keeps the write-ahead log and
// may be read meanwhile.
TEST_F(OutputConnectionTest, OnlyADatabaseMadeByThisRunIsHeldWhileTheRunWrites) {
  struct Case {
    DatabaseOrigin origin;
    bool keptOut;  // whether another program's read fails before the flush
    const char* journalMode;
  };
  for (const Case& c : {Case{DatabaseOrigin::kExisting, false, "wal"},
                        Case{DatabaseOrigin::kMadeByThisRun, true, "delete"}}) {
    SCOPED_TRACE(c.journalMode);
    TempDir dir;
    const std::string path = dir.File("Wrenlog.DB");
    ASSERT_TRUE(CreateEmptyOutputDatabase(path).ok());
    OutputConnection connection;
    ASSERT_TRUE(OpenOutputDatabaseAt(connection, path, c.origin))
        << connection.lastFailure.ToString();
    Peek other(path);
    EXPECT_EQ(other.Text("SELECT count(*) FROM images"), "0");
    dao::Recordset& images = *connection.recordsets[Table::kImages];
    ASSERT_TRUE(images.AddNew().ok());
    ASSERT_TRUE(images.Fields().Item(1)->SetValue("a.jpg").ok());
    ASSERT_TRUE(images.Fields().Item(2)->SetValue("KEY").ok());
    ASSERT_TRUE(images.Update().ok());
    // A reader kept out gets an empty text from Text because its query failed; Exec below shows
    // why.
    EXPECT_EQ(other.Text("SELECT count(*) FROM images"), c.keptOut ? "" : "0");
    // SQLITE_BUSY while the run holds a database it made, SQLITE_OK for one that was there before.
    EXPECT_EQ(other.Exec("SELECT count(*) FROM images"), c.keptOut ? SQLITE_BUSY : SQLITE_OK);
    if (c.keptOut) {
      EXPECT_EQ(other.Error(), "database is locked");
    }
    // After the flush the hold is let go, the other connection reads the row, and the journal mode
    // is delete for a made database and wal for an existing one.
    ASSERT_TRUE(FlushOutput(connection).ok());
    EXPECT_EQ(other.Text("SELECT count(*) FROM images"), "1");
    EXPECT_EQ(other.Text("PRAGMA journal_mode"), c.journalMode);
  }
}

// A program reading a database the run has made when the run opens it makes the open fail
// after the lock timeout, with the words the user sees, rather than lose rows later.
TEST_F(OutputConnectionTest, AProgramReadingTheNewDatabaseMakesTheOpenFail) {
  MakeOutputDatabase();
  {
    Peek peek(path_);
    // In rollback mode a reader's open transaction keeps a lock on the file, which is what makes
    // the run's open wait.
    ASSERT_EQ(peek.Text("PRAGMA journal_mode=delete"), "delete");
  }
  Peek reader(path_);
  // BEGIN followed by a read keeps that lock until the COMMIT below.
  ASSERT_EQ(reader.Exec("BEGIN; SELECT count(*) FROM vehicle"), 0);
  // The engine is made before the open so that its 100 ms lock timeout applies and the failure
  // comes quickly.
  connection_.engine = dao::DBEngine::Create();
  connection_.engine->SetLockTimeout(std::chrono::milliseconds(100));
  EXPECT_FALSE(OpenOutputDatabaseAt(connection_, path_, DatabaseOrigin::kMadeByThisRun));
  EXPECT_EQ(connection_.lastFailure.number(), dao::kFileInUse);
  EXPECT_EQ(connection_.lastFailure.message(),
            "Could not use '" + path_ + "'; file already in use.");
  ASSERT_EQ(reader.Exec("COMMIT"), 0);
  EXPECT_TRUE(OpenOutputDatabaseAt(connection_, path_, DatabaseOrigin::kMadeByThisRun))
      << connection_.lastFailure.ToString();
}

}  // namespace
}  // namespace wl::output
