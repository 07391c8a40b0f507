// --resume: an interrupted run finished by a second run gives the database of one run.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/convert_command.h"
#include "cli_test_support.h"
#include "convert_in_process.h"
#include "sample_set.h"

namespace wl::cli {
namespace {

using testing::Capture;
using testing::ReadFile;
using testing::TableRows;
using testing::TempDir;
using Json = nlohmann::ordered_json;

constexpr const char* kTables[] = {"vehicle", "maintenance", "parts", "images"};

long Figure(const Json& report, const std::string& table, const std::string& figure) {
  if (!report.is_object() || !report.contains("tables")) return -1;
  for (const Json& tally : report["tables"]) {
    if (tally.value("table", "") == table) return tally.value(figure, -1L);
  }
  return -1;
}

class ResumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Edge cases: duplicate and look-alike keys, blank event numbers, dates that are no dates.
    std::filesystem::create_directory(dir_ / "old");
    ASSERT_TRUE(sample::WriteSampleSet(dir_ / "old", sample::GenerateSampleSet({12, 5, true})).ok);
  }

  // Runs wrenlog-convert in process; with `stopAfter` > 0 the run is stopped after that many
  // rows, as Ctrl-C stops it.
  int Run(std::vector<std::string> args, int stopAfter = 0) {
    CommandIo io;
    int rows = 0;
    if (stopAfter > 0) io.stopCheck = [&rows, stopAfter] { return ++rows >= stopAfter; };
    const testing::ConvertRun run = testing::RunConvertInProcess(std::move(args), io);
    out_ = run.out;
    err_ = run.err;
    return run.status;
  }

  TempDir dir_;
  std::string out_, err_;
};

// The lines of a file, sorted: the review files hold the same lines, in an order of their own.
std::vector<std::string> SortedLines(const std::string& path) {
  std::vector<std::string> lines = testing::Lines(ReadFile(path));
  std::sort(lines.begin(), lines.end());
  return lines;
}

TEST_F(ResumeTest, InterruptedRunAndResumeGiveTheDatabaseAndTheFilesOfOneRun) {
  const std::string whole = dir_ / "whole", old = dir_ / "old";
  ASSERT_EQ(Run({"--new-db", whole + ".DB", "--report", whole + ".json", "--rejects",
                 whole + ".rejects", "--changes", whole + ".changes", old}),
            1)
      << err_;
  const Json wholeReport = Json::parse(ReadFile(whole + ".json"));
  ASSERT_GT(Figure(wholeReport, "maintenance", "failed_statements"), 0)
      << "the set must hold refused rows for the resume to tell apart";
  ASSERT_FALSE(SortedLines(whole + ".changes").empty());

  struct Case {
    int stopAfter;             // rows of the first run (of 3,382)
    bool changesLost = false;  // its changes file is gone (a run killed before writing it)
    int resumeStopsAfter = 0;  // the resumed run is stopped too, earlier than the first
  };
  // Stopped at the first row, among the first events, midway and near the end.
  for (const Case c :
       {Case{1}, Case{40}, Case{700}, Case{3000}, Case{700, true}, Case{2000, false, 300}}) {
    SCOPED_TRACE(::testing::Message() << c.stopAfter << (c.changesLost ? " changes lost" : ""));
    const std::string run =
        dir_ / ("resumed" + std::to_string(c.stopAfter) + (c.changesLost ? "lost" : ""));
    const std::string db = run + ".DB", rejects = run + ".rejects", changes = run + ".changes";
    ASSERT_EQ(Run({"--new-db", db, "--report", run + ".1.json", "--rejects", rejects, "--changes",
                   changes, old},
                  c.stopAfter),
              130)
        << err_;
    if (c.changesLost) std::filesystem::remove(changes);
    if (c.resumeStopsAfter > 0) {
      const auto before = SortedLines(rejects);
      ASSERT_EQ(Run({"--db", db, "--resume", "--rejects", rejects, "--changes", changes, old},
                    c.resumeStopsAfter),
                130)
          << err_;
      // What the first run refused past the second one's stop is still listed.
      const auto after = SortedLines(rejects);
      for (const std::string& line : before) {
        if (line.find("\"refused\"") == std::string::npos) continue;
        EXPECT_TRUE(std::binary_search(after.begin(), after.end(), line)) << line;
      }
    }
    ASSERT_EQ(Run({"--db", db, "--resume", "--report", run + ".2.json", "--rejects", rejects,
                   "--changes", changes, old}),
              1)
        << err_;
    const Json stopped = Json::parse(ReadFile(run + ".1.json"));
    const Json resumed = Json::parse(ReadFile(run + ".2.json"));
    for (const char* table : kTables) {
      SCOPED_TRACE(table);
      EXPECT_EQ(TableRows(db, table, true), TableRows(whole + ".DB", table, true));
      // The report speaks for the whole conversion: the rows of the stopped run are found once
      // and counted stored, and the rows one run refuses are refused again.
      EXPECT_EQ(Figure(resumed, table, "already_there"), Figure(stopped, table, "stored"));
      EXPECT_EQ(Figure(resumed, table, "stored"), Figure(wholeReport, table, "stored"));
      EXPECT_EQ(Figure(resumed, table, "failed_statements"),
                Figure(wholeReport, table, "failed_statements"));
    }
    EXPECT_EQ(resumed["total"]["account"], wholeReport["total"]["account"]);
    EXPECT_EQ(resumed["changes"], wholeReport["changes"]);
    // Each review file holds the lines of one run: none lost with the stop, none twice.
    EXPECT_EQ(SortedLines(rejects), SortedLines(whole + ".rejects"));
    EXPECT_EQ(SortedLines(changes), SortedLines(whole + ".changes"));
  }
  EXPECT_NE(out_.find("already there"), std::string::npos) << out_;
}

TEST_F(ResumeTest, ResumingAFinishedRunStoresNothingAndRefusesWhatOneRunRefuses) {
  const std::string db = dir_ / "W.DB", old = dir_ / "old";
  ASSERT_EQ(Run({"--new-db", db, "--report", dir_ / "1.json", old}), 1) << err_;
  const auto before = TableRows(db, "maintenance", true);
  ASSERT_EQ(Run({"--db", db, "--resume", "--report", dir_ / "2.json", old}), 1) << err_;
  const Json once = Json::parse(ReadFile(dir_ / "1.json"));
  const Json again = Json::parse(ReadFile(dir_ / "2.json"));
  for (const char* table : kTables) {
    // Every row is found there, and counted stored as the first run counted it.
    EXPECT_EQ(Figure(again, table, "stored"), Figure(once, table, "stored")) << table;
    EXPECT_EQ(Figure(again, table, "already_there"), Figure(once, table, "stored")) << table;
    EXPECT_EQ(Figure(again, table, "failed_statements"), Figure(once, table, "failed_statements"))
        << table;
  }
  EXPECT_EQ(TableRows(db, "maintenance", true), before);
  // With --again the same rows are refused as duplicates, and the report says nothing of rows
  // already there.
  ASSERT_EQ(Run({"--db", db, "--again", "--report", dir_ / "3.json", old}), 1) << err_;
  const Json plain = Json::parse(ReadFile(dir_ / "3.json"));
  EXPECT_EQ(Figure(plain, "vehicle", "stored"), 0);
  EXPECT_FALSE(plain["tables"][0].contains("already_there")) << plain;
  EXPECT_EQ(out_.find("already there"), std::string::npos) << out_;
}

TEST_F(ResumeTest, ConvertingTheSameFilesAgainIsRefusedUntilAskedFor) {
  const std::string db = dir_ / "W.DB", old = dir_ / "old";
  ASSERT_EQ(Run({"--new-db", db, "--report", dir_ / "1.json", old}), 1) << err_;
  const Json once = Json::parse(ReadFile(dir_ / "1.json"));
  const std::string bytes = ReadFile(db);
  // The same files again, as after a run that seemed to fail: nothing is offered, the database
  // keeps every byte, and the message says what is there and which way leads on.
  ASSERT_EQ(Run({"--db", db, "--report", dir_ / "2.json", old}), 2) << err_;
  EXPECT_NE(err_.find(db + ": already holds a conversion of these old files"), std::string::npos)
      << err_;
  EXPECT_NE(err_.find("the tables hold " + std::to_string(Figure(once, "vehicle", "stored")) +
                      " vehicle, " + std::to_string(Figure(once, "maintenance", "stored")) +
                      " maintenance"),
            std::string::npos)
      << err_;
  EXPECT_NE(err_.find("run again with --resume"), std::string::npos) << err_;
  EXPECT_NE(err_.find("add --again"), std::string::npos) << err_;
  EXPECT_EQ(ReadFile(db), bytes);
  EXPECT_EQ(Json::parse(ReadFile(dir_ / "2.json")).value("exit_status", -1), 2);

  // Asked for in words, every row is offered again.
  ASSERT_EQ(Run({"--db", db, "--again", "--report", dir_ / "3.json", old}), 1) << err_;
  EXPECT_EQ(Figure(Json::parse(ReadFile(dir_ / "3.json")), "vehicle", "stored"), 0);
  // The two ways on are one or the other.
  EXPECT_EQ(Run({"--db", db, "--again", "--resume", old}), 2);
  EXPECT_NE(err_.find("--again"), std::string::npos) << err_;

  // A run stopped after its first row is the same set's: only --resume finishes it. An empty
  // database holds nothing of it.
  const std::string stopped = dir_ / "S.DB", empty = dir_ / "E.DB";
  ASSERT_EQ(Run({"--new-db", stopped, old}, 1), 130) << err_;
  EXPECT_EQ(Run({"--db", stopped, old}), 2) << err_;
  EXPECT_EQ(Run({"--db", stopped, "--resume", old}), 1) << err_;
  ASSERT_EQ(Run({"--new-db", empty}), 0) << err_;
  EXPECT_EQ(Run({"--db", empty, old}), 1) << err_;
}

TEST_F(ResumeTest, RowThatDiffersFromTheStoredOneIsRefused) {
  const std::string db = dir_ / "W.DB", old = dir_ / "old";
  ASSERT_EQ(Run({"--new-db", db, old}, 1), 130) << err_;  // the first vehicle only
  {
    wl::testing::SqliteReader handle(db, /*writable=*/true);
    ASSERT_TRUE(handle.IsOpen()) << handle.Error();
    ASSERT_EQ(handle.Exec("update vehicle set COLOR = 'changed'"), SQLITE_OK);
  }
  ASSERT_EQ(Run({"--db", db, "--resume", "--report", dir_ / "r.json", old}), 1) << err_;
  const Json report = Json::parse(ReadFile(dir_ / "r.json"));
  EXPECT_EQ(Figure(report, "vehicle", "already_there"), 0) << report;
}

TEST_F(ResumeTest, ResumeWithANewDatabaseIsAUsageError) {
  EXPECT_EQ(Run({"--new-db", dir_ / "N.DB", "--resume", dir_ / "old"}), 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "N.DB"));
}

}  // namespace
}  // namespace wl::cli
