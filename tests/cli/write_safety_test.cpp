// wrenlog-convert writes nothing where it must not: not through a link planted among its
// outputs, not at an empty path, not into a database it refuses, and a kill while it makes a
// new database leaves none or a whole one.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli_test_support.h"
#include "program_fixture.h"
#include "sample_set.h"

namespace wl::cli {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::RowCount;
using testing::Snapshot;
using testing::TempDir;
using Json = nlohmann::ordered_json;

// Runs an SQL text on a database file as another program would; false when it fails.
bool Sql(const std::string& database, const std::string& sql) {
  sqlite3* db = nullptr;
  bool ok = sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                            nullptr) == SQLITE_OK &&
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
  sqlite3_close(db);
  return ok;
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

class WriteSafetyTest : public testing::ProgramFixture {
 protected:
  // A fresh, empty output folder.
  std::string OutDir() {
    fs::remove_all(dir_ / "out");
    fs::create_directory(dir_ / "out");
    return dir_ / "out";
  }
};

// Every name a batch writes in its folder is checked against every installation's old files,
// databases and outputs before any installation starts; one that leads to another's file
// stops the whole batch, naming both, and changes nothing.
TEST_F(WriteSafetyTest, ABatchNameLeadingToAnotherInstallationsFileStopsTheBatch) {
  const std::string a = Sample("a"), b = Sample("b", 3, 2);
  struct Case {
    std::string link;    // in the output folder
    std::string target;  // what it points to
  };
  const std::string out = dir_ / "out";
  const std::vector<Case> cases = {
      {"a.report.json", b + "/WL02.TBL"},
      {"a.rejects.jsonl", b + "/wl03.tbl"},  // the record manager finds names in any case
      {"a.changes.jsonl", a + "/WL01.TBL"},
      {"batch.json", b + "/WL04.TBL"},
      {"a.DB", b + "/WL01.TBL"},
      {"a.rejects.jsonl", out + "/b.report.json"},
      {"b.report.json", out + "/a.DB"},
      {"a.changes.jsonl", out + "/b.DB-wal"},
      {"a.DB", out + "/b.DB"},
      {"a.DB-wal", b + "/WL02.TBL"},
      {"b.DB-journal", a + "/WL03.TBL"},
      {"b.DB-shm", out + "/a.report.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link + " -> " + c.target);
    OutDir();
    fs::create_symlink(c.target, out + "/" + c.link);
    const auto before = Snapshot(dir_.Path());
    EXPECT_EQ(Run({"--out-dir", out, "--with-changes", "--jobs", "2", a, b}), 2);
    EXPECT_EQ(out_, "");
    EXPECT_NE(err_.find(out + "/" + c.link), std::string::npos) << err_;
    // The other end is named by its own path, or by the old file the record manager finds.
    const std::string targetName = fs::path(c.target).filename().string();
    EXPECT_NE(err_.find(targetName), std::string::npos) << err_;
    EXPECT_EQ(Snapshot(dir_.Path()), before);
  }
}

// A link in the output folder that leads to no installation's file is not followed: a report,
// rejects or changes name is replaced by the file, and an installation whose database (or a
// file SQLite keeps beside it) is a link is refused (exit 4) while the others convert. A temporary
// database a killed run left there is removed.
TEST_F(WriteSafetyTest, ALinkInTheOutputFolderIsReplacedOrRefusedNeverWrittenThrough) {
  const std::string a = Sample("a"), b = Sample("b", 3, 2), c = Sample("c", 1, 3);
  fs::create_directory(dir_ / "elsewhere");
  const std::string victims = dir_ / "elsewhere";
  ASSERT_EQ(Run({"--new-db", victims + "/other.DB"}), 0) << err_;
  for (const char* name : {"report", "rejects", "changes", "log"})
    std::ofstream(victims + "/" + name) << "someone else's " << name;
  const pid_t ended = [] {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
  }();

  for (const bool resume : {false, true}) {
    SCOPED_TRACE(resume ? "--resume" : "first run");
    const std::string out = OutDir();
    fs::create_symlink(victims + "/report", out + "/a.report.json");
    fs::create_symlink(victims + "/rejects", out + "/a.rejects.jsonl");
    fs::create_symlink(victims + "/changes", out + "/a.changes.jsonl");
    fs::create_symlink(victims + "/other.DB", out + "/b.DB");
    fs::create_symlink(victims + "/log", out + "/c.DB-wal");
    const std::string abandoned = fmt::format("{}/.a.DB.{}.new-db.tmp", out, ended);
    std::ofstream(abandoned) << "half a database";
    const auto before = Snapshot(victims);

    std::vector<std::string> args{"--out-dir", out, "--with-changes", "--jobs", "1", a, b, c};
    if (resume) args.push_back("--resume");
    EXPECT_EQ(Run(args), 4) << out_ << err_;
    EXPECT_EQ(Snapshot(victims), before);
    EXPECT_FALSE(fs::exists(abandoned));
    for (const char* name : {"a.report.json", "a.rejects.jsonl", "a.changes.jsonl"}) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(out + "/" + name))) << name;
    }
    const Json report = Json::parse(ReadFile(out + "/a.report.json"), nullptr, false);
    EXPECT_EQ(report.value("exit_status", -1), 0) << report;
    EXPECT_EQ(RowCount(out + "/a.DB", "vehicle"), 2);

    const Json batch = Json::parse(ReadFile(out + "/batch.json"), nullptr, false);
    ASSERT_TRUE(batch.is_object());
    for (const int index : {1, 2}) {
      const Json& refused = batch["installations"][index];
      EXPECT_EQ(refused["exit_status"], 4);
      EXPECT_TRUE(refused["database"].is_null()) << refused;
      EXPECT_NE(refused["error"].get<std::string>().find("is a symbolic link"), std::string::npos)
          << refused;
    }
    EXPECT_NE(out_.find("b: database not opened (exit 4)"), std::string::npos) << out_;
    EXPECT_FALSE(fs::exists(out + "/c.DB"));
  }
}

// One run alone replaces a link among its outputs as well, and leaves what it points to.
TEST_F(WriteSafetyTest, ASingleRunReplacesALinkAmongItsOutputs) {
  const std::string old = Sample("old");
  const std::string database = dir_ / "Wrenlog.DB";
  std::ofstream(dir_ / "victim") << "keep me";
  for (const char* option : {"--report", "--rejects", "--changes"}) {
    SCOPED_TRACE(option);
    fs::remove(database);
    ASSERT_EQ(Run({"--new-db", database}), 0) << err_;
    const std::string link = dir_ / "output";
    fs::remove(link);
    fs::create_symlink(dir_ / "victim", link);
    EXPECT_EQ(Run({"--db", database, option, link, old}), 0) << err_;
    EXPECT_EQ(ReadFile(dir_ / "victim"), "keep me");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
  }
}

// An empty path is a usage error for every option that takes one; with --out-dir the
// installations' changes are asked for by --with-changes, which takes no path.
TEST_F(WriteSafetyTest, AnEmptyPathIsAUsageError) {
  const std::string old = Sample("old");
  const std::string out = dir_ / "out";
  const std::vector<std::vector<std::string>> refused = {
      {"--db", "", old},      {"--new-db", "", old},
      {"--new-db", ""},       {"--out-dir", "", old},
      {"--report", "", old},  {"--rejects", "", old},
      {"--changes", "", old}, {"--changes=", old},
      {"--report=", old},     {"--out-dir", out, "--changes", "", old},
  };
  const auto before = Snapshot(dir_.Path());
  for (const auto& args : refused) {
    SCOPED_TRACE(fmt::format("'{}'", fmt::join(args, "' '")));
    EXPECT_EQ(Run(args), 2);
    EXPECT_EQ(out_, "");
    const std::string& option = args[args.size() > 3 ? 2 : 0];
    EXPECT_NE(err_.find(option.substr(0, option.find('=')) + ": an empty path names no file"),
              std::string::npos)
        << err_;
    EXPECT_EQ(Snapshot(dir_.Path()), before);
  }
  EXPECT_EQ(Run({"--out-dir", out, "--with-changes", "--quiet", old}), 0) << err_;
  EXPECT_TRUE(fs::exists(out + "/old.changes.jsonl"));
}

// A database refused at the open (its tables do not fit, or it is another program's) is left
// byte for byte, with no file of SQLite's beside it, also when the run was to resume.
TEST_F(WriteSafetyTest, ADatabaseRefusedAtTheOpenIsLeftUntouched) {
  const std::string old = Sample("old");
  struct Case {
    const char* name;
    const char* change;  // made to an empty Wrenlog database in a rollback journal
    const char* reason;  // in the message
  };
  const Case cases[] = {
      {"a column dropped", "ALTER TABLE parts DROP COLUMN VENDOR",
       "'parts' has no column 'VENDOR'"},
      {"a table missing", "DROP TABLE maintenance", "maintenance"},
      {"another program's", "DROP TABLE vehicle; CREATE TABLE notes (t TEXT)", "vehicle"},
  };
  for (const Case& c : cases) {
    for (const bool resume : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (resume ? ", --resume" : ""));
      const std::string database = dir_ / "Wrenlog.DB";
      fs::remove(database);
      ASSERT_EQ(Run({"--new-db", database}), 0) << err_;
      ASSERT_TRUE(Sql(database, std::string("PRAGMA journal_mode=DELETE; ") + c.change));
      const std::string before = ReadFile(database);
      std::vector<std::string> args{"--db", database, old};
      if (resume) args.push_back("--resume");
      EXPECT_EQ(Run(args), 4);
      EXPECT_NE(err_.find(c.reason), std::string::npos) << err_;
      EXPECT_EQ(ReadFile(database), before);
      for (const char* suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(database + suffix)) << suffix;
    }
  }
}

// --new-db killed at any moment leaves no database, or one that --db --resume finishes; the
// next --new-db into the folder removes what the killed one left. The kill comes a little
// later each time round, until the program was done before it.
TEST_F(WriteSafetyTest, NewDatabaseKilledWhileMakingLeavesNoneOrOneThatResumes) {
  const std::string old = Sample("old");
  fs::create_directory(dir_ / "db");
  const std::string database = dir_ / "db/Wrenlog.DB";
  bool finishedFirst = false;
  for (int step = 0; step < 200 && !finishedFirst; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    fs::remove_all(dir_ / "db");
    fs::create_directory(dir_ / "db");
    const pid_t child = Start({"--new-db", database});
    std::this_thread::sleep_for(std::chrono::milliseconds(4 * step));
    ::kill(child, SIGKILL);
    const int status = Finish(child);
    finishedFirst = status == 0;
    if (fs::exists(database)) {
      EXPECT_EQ(Run({"--db", database, "--resume", "--quiet", old}), 0) << err_;
      EXPECT_EQ(RowCount(database, "vehicle"), 2);
    } else {
      EXPECT_FALSE(finishedFirst);
      EXPECT_EQ(Run({"--new-db", database}), 0) << err_;
      EXPECT_EQ(Names(dir_ / "db"), std::set<std::string>{"Wrenlog.DB"});
    }
  }
}

}  // namespace
}  // namespace wl::cli
