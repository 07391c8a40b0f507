// Opening and creating databases, and the engine's workspaces and account.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dao/query_def.h"
#include "platform/dao/recordset.h"
#include "tests/platform/dao/dao_test_support.h"

namespace wl::dao {
namespace {

using testing::MakeDatabase;
using testing::Peek;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// A single short text column is enough, because these tests are about opening files, not about
// their rows.
constexpr const char* kSchema = "CREATE TABLE t (k TEXT(5))";

TEST(OpenDatabaseTest, AMissingFileFailsAndIsNotCreated) {
  TempDir dir;
  const std::string path = dir.File("Wrenlog.DB");
  // A missing file is reported, never created as an empty database, as the next line checks.
  EXPECT_EQ(testing::AdminWorkspace()->OpenDatabase(path).status().number(), kFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(path));
  // A folder that does not exist gives the same number as a missing file, unlike CreateDatabase,
  // which calls it an invalid path.
  EXPECT_EQ(
      testing::AdminWorkspace()->OpenDatabase(dir.File("no/such/folder.db")).status().number(),
      kFileNotFound);
}

TEST(OpenDatabaseTest, FilesThatAreNoDatabaseFailAndStayAsTheyWere) {
  TempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // An empty file, plain text and a truncated start of the SQLite header all fail the same way.
  // Each is left byte for byte, with no write-ahead log beside it.
  const Case cases[] = {
      {"empty", ""},
      {"text", "vehicle,maintenance\n1,2\n"},
      {"short header", "SQLite format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir.File(c.name);
    WriteBytes(path, c.bytes);
    EXPECT_EQ(testing::AdminWorkspace()->OpenDatabase(path).status().number(), kUnrecognizedFormat);
    EXPECT_EQ(ReadBytes(path), c.bytes);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  }
  // A folder and the empty string are not files at all, so they are reported as invalid paths
  // instead of unrecognized formats.
  EXPECT_EQ(testing::AdminWorkspace()->OpenDatabase(dir.Path()).status().number(), kInvalidPath);
  EXPECT_EQ(testing::AdminWorkspace()->OpenDatabase("").status().number(), kInvalidPath);
}

TEST(OpenDatabaseTest, AReadOnlyFileFailsForWriting) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakeDatabase(path, kSchema);
  const std::string before = ReadBytes(path);
  ::chmod(path.c_str(), 0444);
  // After chmod 0444 a non-root process is refused directly. Root bypasses file modes, so it needs
  // the child below.
  if (::geteuid() != 0) {
    EXPECT_EQ(testing::AdminWorkspace()->OpenDatabase(path).status().number(), kReadOnly);
  } else {
    // Root may write to any file: look at it as an ordinary user does, in a child process.
    ::chmod(dir.Path().c_str(), 0755);
    // The folder, made 0700 by mkdtemp, was opened to everyone just above, so the child can still
    // reach the file after it drops to the unprivileged id.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      constexpr uid_t kNobody = 65534;
      // Exit 2 means the ids could not be dropped, 0 means a kReadOnly refusal, and 1 means any
      // other result. The parent reads these through WIFEXITED and WEXITSTATUS.
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
      ::_exit(testing::AdminWorkspace()->OpenDatabase(path).status().number() == kReadOnly ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become an ordinary user";
  }
  // Whichever branch ran, the failed open must not have written to the file.
  EXPECT_EQ(ReadBytes(path), before);
}

TEST(OpenDatabaseTest, AFolderThatCannotBeWrittenIsNamedAsTheCause) {
  TempDir dir;
  // The file itself stays writable while its folder is made 0555, so nothing can be created beside
  // it. TempDir's destructor adds the owner's rights back before removing the folder.
  const std::string path = dir.File("t.db");
  MakeDatabase(path, kSchema);
  ::chmod(path.c_str(), 0666);
  ::chmod(dir.Path().c_str(), 0555);
  // Root may write to any folder: try as an ordinary user, in a child process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    // A non-root run needs no id change; only root switches, since root could write to the folder
    // anyway.
    if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
    const Status status = testing::AdminWorkspace()->OpenDatabase(path).status();
    ::_exit(status.number() == kReadOnly &&
                    status.message().find("folder '" + dir.Path() + "'") != std::string::npos
                ? 0
                : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: could not become an ordinary user";
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
}

TEST(OpenDatabaseTest, ADatabaseOpenedReadOnlyGivesNoRecordsetForAddingRows) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakeDatabase(path, kSchema);
  // With the third argument set, the database opens read-only: it opens, but reports itself not
  // updatable and gives no record set that could add rows.
  auto database = testing::AdminWorkspace()->OpenDatabase(path, false, true);
  ASSERT_TRUE(database.ok()) << database.status().ToString();
  EXPECT_FALSE(database.value()->Updatable());
  auto query = database.value()->CreateQueryDef("", "select * from t").value();
  EXPECT_EQ(query->OpenRecordset().status().number(), kReadOnly);
}

TEST(OpenDatabaseTest, AFileAnotherConnectionKeepsLockedFailsAfterTheTimeout) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakeDatabase(path, kSchema);
  Peek other(path);
  ASSERT_EQ(other.Exec("BEGIN EXCLUSIVE; INSERT INTO t VALUES ('x')"), 0);
  // This is taken while the other connection's exclusive transaction is open, so any difference
  // afterwards would come from the failed open.
  const std::string before = ReadBytes(path);
  // A 200 ms lock timeout bounds the wait before kFileInUse.
  auto opened = testing::AdminWorkspace(std::chrono::milliseconds(200))->OpenDatabase(path);
  EXPECT_EQ(opened.status().number(), kFileInUse);
  EXPECT_EQ(ReadBytes(path), before);
  ASSERT_EQ(other.Exec("ROLLBACK"), 0);
  // Once the other transaction rolls back, the same file opens with the default timeout.
  EXPECT_TRUE(testing::AdminWorkspace()->OpenDatabase(path).ok());
}

TEST(OpenDatabaseTest, AnExclusiveDatabaseKeepsOthersOutAndStoresItsRows) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakeDatabase(path, kSchema);
  {
    // The second argument asks for an exclusive open. The database lives until the closing brace,
    // and while it does, a second workspace times out after 100 ms with kFileInUse.
    auto database = testing::AdminWorkspace()->OpenDatabase(path, true);
    ASSERT_TRUE(database.ok()) << database.status().ToString();
    auto rows = database.value()->CreateQueryDef("", "select * from t").value()->OpenRecordset();
    ASSERT_TRUE(rows.ok()) << rows.status().ToString();
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(rows.value()->AddNew().ok());
      ASSERT_TRUE(rows.value()->Fields().Item(0)->SetValue("k" + std::to_string(i)).ok());
      ASSERT_TRUE(rows.value()->Update().ok());
    }
    auto other = testing::AdminWorkspace(std::chrono::milliseconds(100))->OpenDatabase(path);
    EXPECT_EQ(other.status().number(), kFileInUse);
  }
  // This is read only after the exclusive database is gone, and shows its three rows were stored
  // in order.
  Peek peek(path);
  EXPECT_EQ(peek.Text("SELECT group_concat(k) FROM t"), "k0,k1,k2");
}

TEST(OpenDatabaseTest, AQueryOnAMissingTableFailsAndChangesNothing) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakeDatabase(path, kSchema);
  const std::string before = ReadBytes(path);
  {
    auto database = testing::AdminWorkspace()->OpenDatabase(path).value();
    auto query = database->CreateQueryDef("", "select * from vehicle order by DT_YEAR").value();
    // Defining the query succeeds. The missing table is reported only when the record set is
    // opened, and the file stays as it was.
    EXPECT_EQ(query->OpenRecordset(kOpenDynaset).status().number(), kTableNotFound);
  }
  EXPECT_EQ(ReadBytes(path), before);
}

TEST(OpenDatabaseTest, AConnectStringIsRefused) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakeDatabase(path, kSchema);
  // Any connect string is refused with kInvalidArgument, here one carrying a password.
  EXPECT_EQ(testing::AdminWorkspace()->OpenDatabase(path, false, false, ";pwd=x").status().number(),
            kInvalidArgument);
}

// A database as another program leaves it: a rollback journal, not a write-ahead log.
void MakePlainDatabase(const std::string& path, const std::string& sql) {
  // Opens straight through SQLite, which leaves the default rollback journal. A failure aborts the
  // whole test program.
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
          SQLITE_OK ||
      sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
    std::abort();
  sqlite3_close(db);
}

// What SQLite may have left beside a database.
std::vector<std::string> FilesBeside(const std::string& path) {
  // Returns only the companion files that are present, so an empty vector means SQLite left
  // nothing beside the file.
  std::vector<std::string> found;
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    if (std::filesystem::exists(path + suffix)) found.push_back(path + suffix);
  }
  return found;
}

// A caller that looks at the tables and then refuses the database must leave it as it was, in
// either journal mode; the first write is PrepareForWriting's.
TEST(OpenToInspectTest, ADatabaseLookedAtAndLetGoIsLeftByteForByte) {
  for (const bool wal : {false, true}) {
    SCOPED_TRACE(wal ? "write-ahead log" : "rollback journal");
    TempDir dir;
    const std::string path = dir.File("t.db");
    if (wal) {
      MakeDatabase(path, kSchema);
    } else {
      MakePlainDatabase(path, kSchema);
    }
    const std::string before = ReadBytes(path);
    {
      // Inspecting reads the tables without writing, in either journal mode. Leaving the scope
      // closes the database.
      auto database = testing::AdminWorkspace()->OpenDatabaseToInspect(path);
      ASSERT_TRUE(database.ok()) << database.status().ToString();
      auto rows = database.value()->CreateQueryDef("", "select * from t").value()->OpenRecordset();
      ASSERT_TRUE(rows.ok()) << rows.status().ToString();
      EXPECT_EQ(rows.value()->Fields().Item(0)->Name(), "k");
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(FilesBeside(path), std::vector<std::string>{});

    // A second inspection then prepares for writing. Another connection sees the file in
    // write-ahead-log mode, which SQLite keeps in the file itself.
    auto database = testing::AdminWorkspace()->OpenDatabaseToInspect(path).value();
    ASSERT_TRUE(database->PrepareForWriting().ok());
    EXPECT_EQ(Peek(path).Text("PRAGMA journal_mode"), "wal");
  }
}

TEST(OpenToInspectTest, AnotherWriterIsFoundWhenWritingIsPrepared) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakePlainDatabase(path, kSchema);
  Peek other(path);
  // BEGIN IMMEDIATE takes the write lock and holds an uncommitted row, which still lets readers
  // in.
  ASSERT_EQ(other.Exec("BEGIN IMMEDIATE; INSERT INTO t VALUES ('x')"), 0);
  const std::string before = ReadBytes(path);
  auto database =
      testing::AdminWorkspace(std::chrono::milliseconds(100))->OpenDatabaseToInspect(path);
  ASSERT_TRUE(database.ok()) << "a writer does not keep readers out";
  // Preparing waits 100 ms for the write lock, fails with kFileInUse and changes nothing. After
  // the COMMIT the same database prepares.
  EXPECT_EQ(database.value()->PrepareForWriting().number(), kFileInUse);
  EXPECT_EQ(ReadBytes(path), before);
  ASSERT_EQ(other.Exec("COMMIT"), 0);
  EXPECT_TRUE(database.value()->PrepareForWriting().ok());
}

// A row stored through a database whose owner never prepared it still goes through the
// write-ahead log, with everything a prepared database does.
TEST(OpenToInspectTest, TheFirstRowPreparesWritingItself) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakePlainDatabase(path, kSchema);
  {
    auto database = testing::AdminWorkspace()->OpenDatabaseToInspect(path).value();
    auto rows = database->CreateQueryDef("", "select * from t").value()->OpenRecordset().value();
    ASSERT_TRUE(rows->AddNew().ok());
    ASSERT_TRUE(rows->Fields().Item(0)->SetValue("a").ok());
    ASSERT_TRUE(rows->Update().ok());
    // This is checked while the database is still open: the first Update has already switched the
    // file to write-ahead-log mode.
    EXPECT_EQ(Peek(path).Text("PRAGMA journal_mode"), "wal");
  }
  EXPECT_EQ(Peek(path).Text("SELECT group_concat(k) FROM t"), "a");
}

// A new file held while writing: a reader then would make a commit wait for it, and rows already
// answered as stored could be lost. So a reader is found when writing is prepared, and others
// are kept out from then until Flush, in either journal mode the file had.
TEST(OpenToInspectTest, AReaderIsFoundWhenWritingIsPrepared) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakePlainDatabase(path, kSchema);
  Peek reader(path);
  // An open read transaction keeps a read lock on the file.
  ASSERT_EQ(reader.Exec("BEGIN; SELECT count(*) FROM t"), 0);
  auto database = testing::AdminWorkspace(std::chrono::milliseconds(100))
                      ->OpenDatabaseToInspect(path, WriteMode::kHeldNewFile);
  ASSERT_TRUE(database.ok()) << database.status().ToString();
  const Status held = database.value()->PrepareForWriting();
  EXPECT_EQ(held.number(), kFileInUse);
  // The message names the path exactly as it was given.
  EXPECT_EQ(held.message(), "Could not use '" + path + "'; file already in use.");
  // The refused writer holds nothing, so the reader commits and a second PrepareForWriting
  // succeeds.
  ASSERT_EQ(reader.Exec("COMMIT"), 0) << "the reader is not held up by the refused writer";
  EXPECT_TRUE(database.value()->PrepareForWriting().ok());
}

TEST(OpenToInspectTest, OthersAreKeptOutFromTheFirstWriteUntilFlush) {
  for (const bool wal : {false, true}) {
    SCOPED_TRACE(wal ? "write-ahead log" : "rollback journal");
    TempDir dir;
    const std::string path = dir.File("t.db");
    if (wal) {
      MakeDatabase(path, kSchema);
    } else {
      MakePlainDatabase(path, kSchema);
    }
    auto database =
        testing::AdminWorkspace()->OpenDatabaseToInspect(path, WriteMode::kHeldNewFile).value();
    auto rows = database->CreateQueryDef("", "select * from t").value()->OpenRecordset().value();
    std::unique_ptr<Peek> other;
    // A row that prepares writing itself, and one after a Flush let the file go, each take it.
    for (const std::string key : {"a", "b"}) {
      SCOPED_TRACE(key);
      ASSERT_TRUE(rows->AddNew().ok());
      ASSERT_TRUE(rows->Fields().Item(0)->SetValue(key).ok());
      ASSERT_TRUE(rows->Update().ok());
      // The other connection is made once, after the first Update has taken the file, and reused
      // for the second key.
      if (!other) other = std::make_unique<Peek>(path);
      // While the file is held, reading and writing are both refused with SQLITE_BUSY.
      EXPECT_EQ(other->Exec("SELECT count(*) FROM t"), SQLITE_BUSY);
      EXPECT_EQ(other->Exec("INSERT INTO t VALUES ('z')"), SQLITE_BUSY);
      ASSERT_TRUE(database->Flush().ok());
      // Flush releases the file, so the other connection then sees every key stored so far: first
      // a, then a,b.
      EXPECT_EQ(other->Text("SELECT group_concat(k) FROM t WHERE k <> 'z'"),
                key == "a" ? "a" : "a,b");
    }
    EXPECT_EQ(other->Exec("INSERT INTO t VALUES ('z')"), SQLITE_OK) << "writable again";
    // Even the file created in write-ahead-log mode ends in rollback-journal (delete) mode after
    // being held.
    EXPECT_EQ(other->Text("PRAGMA journal_mode"), "delete");
  }
}

// Another program with the file open in write-ahead-log mode keeps it in that mode; the rows
// are then written beside it, as a shared connection writes them, rather than refused.
TEST(OpenToInspectTest, AFileOthersKeepInTheLogIsShared) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  MakeDatabase(path, kSchema);
  Peek other(path);
  // Reading through the other connection keeps it open on the file in write-ahead-log mode before
  // the layer opens it.
  ASSERT_EQ(other.Text("SELECT count(*) FROM t"), "0");
  auto database =
      testing::AdminWorkspace()->OpenDatabaseToInspect(path, WriteMode::kHeldNewFile).value();
  auto rows = database->CreateQueryDef("", "select * from t").value()->OpenRecordset().value();
  ASSERT_TRUE(rows->AddNew().ok());
  ASSERT_TRUE(rows->Fields().Item(0)->SetValue("a").ok());
  ASSERT_TRUE(rows->Update().ok());
  // With the file shared, the row added above does not stop another reader from starting a
  // transaction.
  ASSERT_EQ(other.Exec("BEGIN; SELECT count(*) FROM t"), SQLITE_OK) << "readable meanwhile";
  ASSERT_TRUE(database->Flush().ok()) << "a reader holds up no commit";
  ASSERT_EQ(other.Exec("COMMIT"), SQLITE_OK);
  EXPECT_EQ(other.Text("SELECT group_concat(k) FROM t"), "a");
  // The file stays in write-ahead-log mode instead of being switched to a held rollback journal.
  EXPECT_EQ(other.Text("PRAGMA journal_mode"), "wal");
}

// A dry run writes its rows into a copy in memory: the copy holds the file's rows and takes
// new ones, and the file keeps every byte, with nothing beside it, in either journal mode.
TEST(OpenInMemoryTest, RowsGoToTheCopyAndTheFileIsLeftByteForByte) {
  for (const bool wal : {false, true}) {
    SCOPED_TRACE(wal ? "write-ahead log" : "rollback journal");
    TempDir dir;
    const std::string path = dir.File("t.db");
    if (wal) {
      MakeDatabase(path, kSchema);
    } else {
      MakePlainDatabase(path, kSchema);
    }
    // A row put in the file beforehand must turn up in the copy.
    ASSERT_EQ(Peek(path).Exec("INSERT INTO t VALUES ('there')"), 0);
    const std::string before = ReadBytes(path);
    {
      auto database = testing::AdminWorkspace()->OpenDatabaseInMemory(path, false);
      ASSERT_TRUE(database.ok()) << database.status().ToString();
      ASSERT_TRUE(database.value()->PrepareForWriting().ok());
      auto rows = database.value()->CreateQueryDef("", "select * from t").value()->OpenRecordset();
      ASSERT_TRUE(rows.ok()) << rows.status().ToString();
      ASSERT_TRUE(rows.value()->AddNew().ok());
      ASSERT_TRUE(rows.value()->Fields().Item(0)->SetValue("new").ok());
      ASSERT_TRUE(rows.value()->Update().ok());
      // Even after Flush, the new row stays in the copy; the file's bytes are checked unchanged
      // below.
      ASSERT_TRUE(database.value()->Flush().ok());
      // The copy holds the file's row and the new one.
      EXPECT_EQ(database.value()->CountRows("t", "k", "there").value(), 1);
      EXPECT_EQ(database.value()->CountRows("t").value(), 2);
    }
    EXPECT_EQ(ReadBytes(path), before);
    EXPECT_EQ(FilesBeside(path), std::vector<std::string>{});
  }
  // A file that is not there is not made; an empty copy needs none.
  TempDir dir;
  // With false the file must exist; with true a missing file gives an empty copy. Neither call
  // creates a file.
  EXPECT_EQ(
      testing::AdminWorkspace()->OpenDatabaseInMemory(dir.File("no.db"), false).status().number(),
      kFileNotFound);
  EXPECT_TRUE(testing::AdminWorkspace()->OpenDatabaseInMemory(dir.File("new.db"), true).ok());
  EXPECT_FALSE(std::filesystem::exists(dir.File("no.db")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("new.db")));
}

TEST(CreateDatabaseTest, AnExistingFileIsNeverOverwritten) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  WriteBytes(path, "keep me");
  // An existing file of any content is refused with kDatabaseExists rather than replaced.
  EXPECT_EQ(testing::AdminWorkspace()->CreateDatabase(path).status().number(), kDatabaseExists);
  EXPECT_EQ(ReadBytes(path), "keep me");
  // A missing folder is an invalid path here, not the kFileNotFound that OpenDatabase gives.
  EXPECT_EQ(testing::AdminWorkspace()->CreateDatabase(dir.File("no/folder.db")).status().number(),
            kInvalidPath);
}

TEST(CreateDatabaseTest, AFailedScriptLeavesNothingOfItBehind) {
  TempDir dir;
  const std::string path = dir.File("t.db");
  auto database = testing::AdminWorkspace()->CreateDatabase(path).value();
  // The first statement is valid and the second is broken. The count of zero below shows the first
  // table was undone too, so the script is all or nothing.
  EXPECT_FALSE(database->Execute("CREATE TABLE a (x); CREATE TABLE oops (").ok());
  Peek peek(path);
  EXPECT_EQ(peek.Text("SELECT count(*) FROM sqlite_master"), "0");
}

TEST(DBEngineTest, AcceptsOnlyTheAdminAccountWithTheEmptyPassword) {
  auto engine = DBEngine::Create();
  EXPECT_EQ(engine->DefaultUser(), "admin");
  EXPECT_EQ(engine->DefaultPassword(), "");
  EXPECT_TRUE(engine->CreateWorkspace("MainWS", "admin", "").ok());
  // The user name is matched regardless of case; the password must be empty.
  EXPECT_TRUE(engine->CreateWorkspace("MainWS", "Admin", "").ok());
  EXPECT_EQ(engine->CreateWorkspace("MainWS", "admin", "secret").status().number(), kBadAccount);
  EXPECT_EQ(engine->CreateWorkspace("MainWS", "guest", "").status().number(), kBadAccount);
  // An empty workspace name is an invalid argument even with a valid account.
  EXPECT_EQ(engine->CreateWorkspace("", "admin", "").status().number(), kInvalidArgument);
}

TEST(DBEngineTest, ASecondMainWSReplacesTheFirstInTheCollection) {
  auto engine = DBEngine::Create();
  auto first = engine->CreateWorkspace("MainWS", "admin", "").value();
  auto second = engine->CreateWorkspace("MainWS", "admin", "").value();
  auto other = engine->CreateWorkspace("Other", "admin", "").value();
  // Appending a workspace whose name matches one already in the collection, compared regardless of
  // case, replaces it in its place. So second takes first's index 0, other stays at 1, and the
  // count is 2.
  ASSERT_TRUE(engine->Workspaces().Append(first).ok());
  ASSERT_TRUE(engine->Workspaces().Append(other).ok());
  ASSERT_TRUE(engine->Workspaces().Append(second).ok());
  EXPECT_EQ(engine->Workspaces().Count(), 2);
  EXPECT_EQ(engine->Workspaces().Item("mainws").value(), second);
  EXPECT_EQ(engine->Workspaces().Item(1).value(), other);
  // Indices start at 0, so index 2 of a two-item collection is kItemNotFound.
  EXPECT_EQ(engine->Workspaces().Item(2).status().number(), kItemNotFound);
  EXPECT_EQ(engine->Workspaces().Append(nullptr).number(), kInvalidArgument);
}

}  // namespace
}  // namespace wl::dao
