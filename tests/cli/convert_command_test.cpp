#include "cli/convert_command.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli_test_support.h"
#include "conversion/mappings.h"
#include "convert_in_process.h"
#include "legacy/event_records.h"
#include "legacy/vehicle_record.h"
#include "sample_set.h"

namespace wl::cli {
namespace {

using testing::Capture;
using testing::Lines;
using testing::ReadFile;
using testing::RowCount;
using testing::TableRows;
using testing::TempDir;
using Json = nlohmann::ordered_json;

constexpr const char* kCleanSummary =
    " 0 errors were encountered during the conversion process. Be sure to review your imported "
    "data for accuracy. If source data was invalid or missing, this process will have supplied "
    "default values.";

// The JSON value of a text, or a discarded value when it does not parse.
Json ParseJson(const std::string& text) {
  return Json::parse(text, nullptr, false);
}

// A table's figure in a report ("stored", "failed_statements", ...; the table "Total" for the
// total line), or -1 when absent.
long ReportFigure(const Json& report, const std::string& table, const std::string& figure) {
  const auto number = [&](const Json& tally) {
    return tally.contains(figure) && tally[figure].is_number_integer() ? tally[figure].get<long>()
                                                                       : -1L;
  };
  if (!report.is_object()) return -1;
  if (table == "Total") return report.contains("total") ? number(report["total"]) : -1;
  if (!report.contains("tables")) return -1;
  for (const Json& tally : report["tables"]) {
    if (tally.value("table", "") == table) return number(tally);
  }
  return -1;
}

// A temporary folder with a sample set in old/ and, on request, a fresh database.
class ConvertCommandTest : public ::testing::Test {
 protected:
  void WriteSample(int vehicles, bool edgeCases) {
    set_ = sample::GenerateSampleSet({vehicles, 11, edgeCases});
    std::filesystem::create_directory(dir_ / "old");
    ASSERT_TRUE(sample::WriteSampleSet(dir_ / "old", set_).ok);
  }

  void CreateDatabase() { ASSERT_EQ(Run({"--new-db", Database()}), 0) << err_; }

  std::string Database() const { return dir_ / "Wrenlog.DB"; }
  std::string Old() const { return dir_ / "old"; }

  int Run(std::vector<std::string> args) {
    CommandIo io;
    io.errIsTerminal = errIsTerminal_;
    io.interrupt = &interrupt_;
    const testing::ConvertRun run = testing::RunConvertInProcess(std::move(args), io);
    out_ = run.out;
    err_ = run.err;
    return run.status;
  }

  TempDir dir_;
  sample::SampleSet set_;
  std::string out_, err_;
  bool errIsTerminal_ = false;
  std::atomic<bool> interrupt_{false};
};

TEST_F(ConvertCommandTest, GoodRunPrintsCountsSummaryAndReportAndExitsZero) {
  WriteSample(3, false);
  CreateDatabase();
  ASSERT_EQ(Run({"--db", Database(), "--report", dir_ / "report.json", Old()}), 0) << err_;
  EXPECT_EQ(err_, "");

  const auto lines = Lines(out_);
  ASSERT_GE(lines.size(), 15u) << out_;
  EXPECT_EQ(lines[0], "Vehicle Records: 0000003");
  EXPECT_EQ(lines[1], fmt::format("Maintenance Records: {:07}", set_.maintenance.size()));
  EXPECT_EQ(lines[2], fmt::format("Parts Records: {:07}", set_.parts.size()));
  EXPECT_EQ(lines[3], fmt::format("Image Records: {:07}", set_.images.size()));
  EXPECT_EQ(lines[4], kCleanSummary);
  EXPECT_EQ(lines[6].rfind("table ", 0), 0u);
  // Three old records, three stored, none refused, unmatched, not reached or not converted;
  // three rows attempted and stored.
  EXPECT_EQ(lines[8].rfind("vehicle                     3            3            0            0  "
                           "          0              0            3            3            0 ",
                           0),
            0u)
      << lines[8];
  EXPECT_EQ(lines[13].rfind("Total", 0), 0u);
  EXPECT_EQ(lines[14], "Every old record was stored.");

  // Every old record of a plain sample becomes a row.
  EXPECT_EQ(RowCount(Database(), "vehicle"), 3);
  EXPECT_EQ(RowCount(Database(), "maintenance"), static_cast<long>(set_.maintenance.size()));
  EXPECT_EQ(RowCount(Database(), "parts"), static_cast<long>(set_.parts.size()));
  EXPECT_EQ(RowCount(Database(), "images"), static_cast<long>(set_.images.size()));

  Json json = ParseJson(ReadFile(dir_ / "report.json"));
  EXPECT_EQ(json.value("exit_status", -1), 0) << json;
  const long parts = static_cast<long>(set_.parts.size());
  EXPECT_EQ(ReportFigure(json, "parts", "old_records"), parts) << json;
  EXPECT_EQ(ReportFigure(json, "parts", "attempted"), parts) << json;
  EXPECT_EQ(ReportFigure(json, "parts", "stored"), parts) << json;
  EXPECT_EQ(ReportFigure(json, "parts", "failed_statements"), 0) << json;
}

TEST_F(ConvertCommandTest, DatabaseOfAnyNameIsConvertedInto) {
  WriteSample(2, false);
  const std::string database = dir_ / "fleet-2026.sqlite";
  ASSERT_EQ(Run({"--new-db", database, Old()}), 0) << err_;
  EXPECT_EQ(RowCount(database, "vehicle"), 2);
  EXPECT_FALSE(std::filesystem::exists(Database()));
}

TEST_F(ConvertCommandTest, MissingVehicleFileExitsThreeAndOpensNothing) {
  std::filesystem::create_directory(Old());
  EXPECT_EQ(Run({"--db", Database(), Old()}), 3);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_, "wrenlog-convert: " + Old() +
                      "/WL01.TBL: the vehicle file is not there; nothing was opened or changed\n");
}

TEST_F(ConvertCommandTest, MissingPartFileShowsTheEngineReportThenUnableToOpen) {
  WriteSample(2, false);
  std::filesystem::remove(dir_ / "old/WL03.TBL");
  EXPECT_EQ(Run({Old()}), 3);
  EXPECT_EQ(out_, "");
  EXPECT_EQ(err_.rfind("Database Information: DBRC:  12 during OPCODE:  0 on FILE NO:  3\n", 0), 0u)
      << err_;
  EXPECT_NE(err_.find("EXPLANATION: Database File Not Found\nCritical Error: Unable to open "
                      "database.\n"),
            std::string::npos)
      << err_;
}

TEST_F(ConvertCommandTest, MissingDatabaseExitsFourAfterTheTestStep) {
  WriteSample(2, false);
  const std::string missing = dir_ / "nowhere/Wrenlog.DB";
  EXPECT_EQ(Run({"--db", missing, Old()}), 4);
  EXPECT_EQ(Lines(out_).size(), 4u) << "only the record counts";
  EXPECT_EQ(err_.rfind("Critical Error: Unable to open output database.\n", 0), 0u) << err_;
  EXPECT_NE(err_.find("wrenlog-convert: " + missing + ": "), std::string::npos) << err_;
  EXPECT_NE(err_.find("nothing was changed"), std::string::npos) << err_;
  EXPECT_NE(err_.find("give --new-db " + missing + " instead"), std::string::npos) << err_;
  EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(ConvertCommandTest, NewDatabaseInAFolderThatIsNotThereSaysSo) {
  WriteSample(2, false);
  const std::string folder = dir_ / "nowhere";
  // A dry run, which makes no database, fails where the run would.
  for (const char* dryRun : {"--quiet", "--dry-run"}) {
    EXPECT_EQ(Run({dryRun, "--new-db", folder + "/new.DB", Old()}), 4);
    EXPECT_NE(err_.find("the folder " + folder + " does not exist; create it first"),
              std::string::npos)
        << err_;
    EXPECT_FALSE(std::filesystem::exists(folder));
  }
}

TEST_F(ConvertCommandTest, TestOnlyPrintsTheFourCountsAndConvertsNothing) {
  WriteSample(2, false);
  CreateDatabase();
  EXPECT_EQ(Run({"--test-only", "--db", Database(), "--report", dir_ / "r.json", "--rejects",
                 dir_ / "r.jsonl", Old()}),
            0);
  Json json = ParseJson(ReadFile(dir_ / "r.json"));
  ASSERT_TRUE(json.is_object()) << json;
  EXPECT_EQ(json["test_only"], true) << json;
  EXPECT_EQ(json["interrupted"], false) << json;
  EXPECT_EQ(json["exit_status"], 0) << json;
  EXPECT_EQ(json["error"], nullptr) << json;
  EXPECT_EQ(ReportFigure(json, "parts", "old_records"), static_cast<long>(set_.parts.size()))
      << json;
  EXPECT_EQ(ReportFigure(json, "parts", "attempted"), 0) << json;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "r.jsonl")) << "a test has no rejects";
  EXPECT_EQ(out_, fmt::format("Vehicle Records: 0000002\nMaintenance Records: {:07}\n"
                              "Parts Records: {:07}\nImage Records: {:07}\n",
                              set_.maintenance.size(), set_.parts.size(), set_.images.size()));
  EXPECT_EQ(err_, "");
  EXPECT_EQ(RowCount(Database(), "vehicle"), 0);
}

TEST_F(ConvertCommandTest, RejectsListEveryFailedStatementOfARunWithDuplicates) {
  WriteSample(8, true);  // vehicle 6 (index 5) is in the vehicle file twice
  CreateDatabase();
  const std::string rejects = dir_ / "rejects.jsonl";
  ASSERT_EQ(Run({"--db", Database(), "--rejects", rejects, "--report", dir_ / "r.json", Old()}), 1)
      << err_;
  EXPECT_EQ(err_, "");

  const auto all = Lines(ReadFile(rejects));
  // The lines of failed statements are the refused ones; the others name records that were
  // never offered.
  std::vector<std::string> lines;
  for (const auto& text : all) {
    if (ParseJson(text).value("outcome", "") == "refused") lines.push_back(text);
  }
  ASSERT_FALSE(lines.empty());
  // The summary's count of errors is the number of reject lines of failed statements.
  EXPECT_EQ(Lines(out_)[4].rfind(fmt::format(" {} errors were encountered", lines.size()), 0), 0u)
      << out_;
  // The duplicate vehicle's second row, refused by its key.
  std::string key = set_.vehicles[5].substr(52, 24);
  key.erase(key.find_last_not_of(' ') + 1);
  int vehicleLines = 0;
  bool duplicateListed = false;
  for (const auto& text : lines) {
    Json line = ParseJson(text);
    ASSERT_TRUE(line.is_object()) << text;
    EXPECT_EQ(line.begin().key(), "table") << text;
    EXPECT_TRUE(line["table"].is_string()) << text;
    EXPECT_TRUE(line.contains("statement")) << text;
    EXPECT_EQ(line.value("message", "").rfind("3022: ", 0), 0u) << text;
    if (line["table"] == "vehicle") {
      ++vehicleLines;
      EXPECT_FALSE(line.contains("event_date")) << "a vehicle has no event";
      duplicateListed |= line["vehicle_key"] == key;
    }
  }
  EXPECT_TRUE(duplicateListed) << key;
  EXPECT_GE(vehicleLines, 1);
  EXPECT_EQ(ParseJson(ReadFile(dir_ / "r.json")).value("exit_status", -1), 1);
}

TEST_F(ConvertCommandTest, InterruptStopsAfterTheCurrentRowKeepsItAndExits130) {
  WriteSample(3, false);
  CreateDatabase();
  interrupt_ = true;  // as if Ctrl-C came before the first row was done
  EXPECT_EQ(Run({"--db", Database(), Old()}), 130);
  EXPECT_EQ(RowCount(Database(), "vehicle"), 1);
  EXPECT_EQ(RowCount(Database(), "maintenance"), 0);
  EXPECT_NE(err_.find("interrupted"), std::string::npos) << err_;
  EXPECT_NE(err_.find("run it again with --resume added"), std::string::npos) << err_;
  EXPECT_EQ(out_.find("errors were"), std::string::npos) << "no summary for a stopped run";
  EXPECT_NE(out_.find("Total"), std::string::npos) << "the report all the same";
}

TEST_F(ConvertCommandTest, NewDatabaseLeavesAnExistingFileAlone) {
  CreateDatabase();
  const std::string before = ReadFile(Database());
  EXPECT_EQ(Run({"--new-db", Database()}), 4);
  EXPECT_EQ(err_, "wrenlog-convert: " + Database() +
                      ": the file already exists; it was left unchanged\n");
  EXPECT_EQ(ReadFile(Database()), before);
}

TEST_F(ConvertCommandTest, UnwritableOutputsAreUsageErrorsBeforeAnythingIsRead) {
  WriteSample(1, false);
  const std::vector<std::vector<std::string>> cases = {
      {"--report", dir_ / "no/such/dir/r.json", Old()},
      {"--rejects", dir_ / "no/such/dir/r.jsonl", Old()},
  };
  for (const auto& args : cases) {
    EXPECT_EQ(Run(args), 2) << args[1];
    EXPECT_EQ(out_, "");
    EXPECT_NE(err_.find("; nothing was "), std::string::npos) << err_;
    EXPECT_NE(err_.find("converted\n"), std::string::npos) << err_;
  }
}

// The report and rejects files may name no file the run must keep: the database and the
// files SQLite keeps beside it, the old files (as the record manager finds them), or each
// other, however spelled. Such a command line is refused before anything is opened.
TEST_F(ConvertCommandTest, OutputsNamingTheDatabaseAnOldFileOrEachOtherAreRefused) {
  WriteSample(2, false);
  CreateDatabase();
  namespace fs = std::filesystem;
  fs::create_symlink(Database(), dir_ / "link-to-db");
  fs::create_symlink(dir_ / "r.json", dir_ / "link-to-report");
  fs::create_hard_link(Old() + "/WL03.TBL", dir_ / "hard-link-to-parts");
  const std::string db = Database();
  const std::vector<std::vector<std::string>> cases = {
      {"--db", db, "--report", db, Old()},
      {"--db", db, "--rejects", db + "-wal", Old()},
      {"--db", db, "--report", db + "-shm", Old()},
      {"--db", db, "--report", db + "-journal", Old()},
      {"--db", db, "--report", dir_ / "link-to-db", Old()},
      {"--db", db, "--rejects", dir_ / "old/../Wrenlog.DB", Old()},
      {"--db", db, "--report", Old() + "/WL01.TBL", Old()},
      {"--db", db, "--rejects", Old() + "/./wl02.tbl", Old()},  // the lookup ignores case
      {"--db", db, "--report", dir_ / "hard-link-to-parts", Old()},
      {"--db", db, "--report", dir_ / "r.json", "--rejects", dir_ / "./r.json", Old()},
      {"--db", db, "--rejects", dir_ / "r.json", "--report", dir_ / "link-to-report", Old()},
      {"--db", db, "--changes", db, Old()},
      {"--db", db, "--changes", Old() + "/WL03.TBL", Old()},
      {"--db", db, "--changes", dir_ / "r.json", "--report", dir_ / "r.json", Old()},
      {"--db", db, "--changes", dir_ / "x.jsonl", "--rejects", dir_ / "x.jsonl", Old()},
      {"--new-db", dir_ / "new.DB", "--report", dir_ / "new.DB-journal", Old()},
      {"--new-db", Old() + "/WL04.TBL", Old()},
      {"--db", Old() + "/wl04.TBL", Old()},
  };
  const auto before = testing::Snapshot(dir_.Path());
  for (const auto& args : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(args, " ")));
    EXPECT_EQ(Run(args), 2);
    EXPECT_EQ(out_, "");
    EXPECT_NE(err_.find("; nothing was opened or changed\n"), std::string::npos) << err_;
    EXPECT_EQ(testing::Snapshot(dir_.Path()), before);
  }
}

TEST_F(ConvertCommandTest, OutputThatCannotBeWrittenExitsFiveAndKeepsTheRows) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  WriteSample(8, true);  // has duplicates, so there are rejects to write
  CreateDatabase();
  const std::string report = dir_ / "r.json";
  {
    std::ofstream stale(report);
    stale << "the report of an earlier run";
  }
  EXPECT_EQ(Run({"--db", Database(), "--report", report, "--rejects", "/dev/full", Old()}), 5);
  EXPECT_NE(err_.find("wrenlog-convert: /dev/full: the rejects could not be written: No space "
                      "left on device; the rows reported stored are in the database\n"),
            std::string::npos)
      << err_;
  // The report is replaced, complete, and says what went wrong.
  Json json = ParseJson(ReadFile(report));
  ASSERT_TRUE(json.is_object()) << json;
  EXPECT_EQ(json.begin().key(), "source") << json;
  EXPECT_EQ(json["exit_status"], 5) << json;
  EXPECT_EQ(json.value("error", "").rfind("/dev/full: the rejects could not be ", 0), 0u) << json;
  for (const char* table : {"vehicle", "maintenance", "parts", "images"})
    EXPECT_EQ(RowCount(Database(), table), ReportFigure(json, table, "stored")) << table;
  EXPECT_GT(ReportFigure(json, "parts", "stored"), 0);

  EXPECT_EQ(Run({"--db", Database(), "--again", "--report", "/dev/full", Old()}), 5);
  EXPECT_NE(err_.find("wrenlog-convert: /dev/full: the report could not be written: No space left "
                      "on device; the rows reported stored are in the database\n"),
            std::string::npos)
      << err_;
}

// A run that stops before converting leaves its report, complete, and nothing else: no rejects
// file, no new database, no temporary file.
TEST_F(ConvertCommandTest, FailedRunWritesItsReportAndNoOtherFile) {
  struct Case {
    std::string name;
    std::function<void()> setUp;
    int status;
    std::string error;  // a piece of the report's "error"
  };
  const std::string newDb = dir_ / "new.DB";
  const std::vector<Case> cases = {
      {"no old files", [&] { std::filesystem::create_directory(Old()); }, 3,
       "/WL01.TBL: the vehicle file is not there; nothing was opened or changed"},
      {"no such folder", [] {}, 3,
       "/WL01.TBL: the folder " + Old() +
           " does not exist; name the folder that holds WL01.TBL; nothing was opened or changed"},
      {"a file for a folder", [&] { std::ofstream(Old()) << "not a folder"; }, 3,
       "/WL01.TBL: " + Old() + " is not a folder; name the folder that holds WL01.TBL"},
      {"part file missing",
       [&] {
         WriteSample(2, false);
         std::filesystem::remove(Old() + "/WL03.TBL");
       },
       3, "Database Information: DBRC:  12 during OPCODE:  0 on FILE NO:  3\n"},
      {"new database name taken",
       [&] {
         WriteSample(2, false);
         std::ofstream(newDb) << "someone else's file";
       },
       4, "new.DB: the file already exists; it was left unchanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Old());
    std::filesystem::remove(newDb);
    const std::string report = dir_ / "r.json";
    std::ofstream(report) << "the report of an earlier run";
    c.setUp();
    auto expected = testing::Snapshot(dir_.Path());
    EXPECT_EQ(Run({"--new-db", newDb, "--report", report, "--rejects", dir_ / "r.jsonl", Old()}),
              c.status);
    const std::string text = ReadFile(report);
    Json json = ParseJson(text);
    ASSERT_TRUE(json.is_object()) << text;
    EXPECT_EQ(json["exit_status"], c.status) << text;
    EXPECT_NE(json.value("error", "").find(c.error), std::string::npos) << text;
    EXPECT_EQ(text.back(), '\n');
    expected[report] = text;
    EXPECT_EQ(testing::Snapshot(dir_.Path()), expected);
  }
}

TEST_F(ConvertCommandTest, VehicleFileThatCannotBeReadIsNotCalledMissing) {
  std::filesystem::create_directories(Old() + "/WL01.TBL");
  EXPECT_EQ(Run({"--db", Database(), Old()}), 3);
  EXPECT_EQ(err_, "wrenlog-convert: " + Old() +
                      "/WL01.TBL: the vehicle file cannot be read: Is a directory; nothing was "
                      "opened or changed\n");
}

TEST_F(ConvertCommandTest, VehicleFileWithoutReadPermissionSaysSo) {
  if (::geteuid() == 0) GTEST_SKIP() << "running as root, which reads every file";
  WriteSample(1, false);
  std::filesystem::permissions(Old() + "/WL01.TBL", std::filesystem::perms::none);
  EXPECT_EQ(Run({"--db", Database(), Old()}), 3);
  EXPECT_EQ(err_, "wrenlog-convert: " + Old() +
                      "/WL01.TBL: the vehicle file cannot be read: Permission denied; nothing was "
                      "opened or changed\n");
}

// A header whose record count the file's pages cannot hold fails the Stat: the test shows the
// record manager's report and a count of 0, never a negative one, and goes on.
TEST_F(ConvertCommandTest, ImpossibleRecordCountShowsTheFailedStatAndZero) {
  WriteSample(2, false);
  {
    std::fstream images(Old() + "/WL04.TBL", std::ios::binary | std::ios::in | std::ios::out);
    images.seekp(0x1A);  // the record count of the file's control record
    images.write("\xFF\xFF\xFF\xFF", 4);
  }
  const std::string report = dir_ / "r.json";
  EXPECT_EQ(Run({"--test-only", "--report", report, Old()}), 0);
  EXPECT_NE(out_.find("Image Records: 0000000\n"), std::string::npos) << out_;
  const std::string stat = "Database Information: DBRC:  2 during OPCODE:  15 on FILE NO:  3\n";
  EXPECT_EQ(err_.rfind(stat, 0), 0u) << err_;
  Json json = ParseJson(ReadFile(report));
  EXPECT_EQ(ReportFigure(json, "images", "old_records"), 0) << json;
  ASSERT_FALSE(json.value("messages", Json::array()).empty()) << json;
  EXPECT_EQ(json["messages"][0].get<std::string>().rfind(
                "Database Information: DBRC:  2 during OPCODE:  15", 0),
            0u)
      << json;
}

// A maintenance file whose key 0 lost its root (the key's root page points at the control
// record) opens and counts, yet none of its records can be read in key order.
TEST_F(ConvertCommandTest, DamagedFileIsShownByTheTestAndItsRecordsCountedAsNotReached) {
  WriteSample(3, false);
  {
    std::fstream events(Old() + "/WL02.TBL", std::ios::binary | std::ios::in | std::ios::out);
    events.seekp(0x110);  // key 0's root page
    events.write("\0\0\0\0", 4);
  }
  const long events = static_cast<long>(set_.maintenance.size());
  const std::string report = dir_ / "r.json";
  EXPECT_EQ(Run({"--test-only", "--report", report, Old()}), 1);
  EXPECT_NE(err_.find("Database Information: DBRC:  2 during OPCODE:  12 on FILE NO:  2\n"
                      "FILE: WL02.TBL\n"),
            std::string::npos)
      << err_;
  Json json = ParseJson(ReadFile(report));
  EXPECT_EQ(ReportFigure(json, "maintenance", "not_reached"), events) << json;
  ASSERT_FALSE(json.value("damaged_files", Json::array()).empty()) << json;
  EXPECT_EQ(json["damaged_files"][0]["file"], "WL02.TBL") << json;
  EXPECT_EQ(json["damaged_files"][0]["status"], 2) << json;

  // Converting goes on with what can be read; what cannot is counted.
  EXPECT_EQ(Run({"--new-db", Database(), "--report", report, Old()}), 1);
  json = ParseJson(ReadFile(report));
  EXPECT_EQ(ReportFigure(json, "maintenance", "not_reached"), events) << json;
  EXPECT_EQ(ReportFigure(json, "vehicle", "stored"), 3) << json;
  for (const char* table : {"vehicle", "maintenance", "parts", "images"})
    EXPECT_EQ(RowCount(Database(), table), ReportFigure(json, table, "stored")) << table;
  EXPECT_NE(out_.find("not reached"), std::string::npos) << out_;
}

// The maintenance and part files lost key 0's root (its reference names the control record),
// and in one case a data page of the part file as well. --salvage reads them from their data
// pages: with sound pages the database is the undamaged set's, row for row; the records of a
// lost page are counted as not reached. Without --salvage the damage stays and names the option.
TEST_F(ConvertCommandTest, SalvageReadsFilesWhoseKeyZeroLostItsRoot) {
  WriteSample(4, true);
  const std::string undamaged = dir_ / "undamaged.db";
  // The awkward cases may make the database refuse a few rows: the salvaged run must end as
  // the undamaged one does.
  const int undamagedStatus = Run({"--new-db", undamaged, Old()});
  ASSERT_LE(undamagedStatus, 1) << err_;
  for (const char* file : {"/WL02.TBL", "/WL03.TBL"}) {
    std::fstream events(Old() + file, std::ios::binary | std::ios::in | std::ios::out);
    events.seekp(0x110);  // key 0's root page
    events.write("\0\0\0\0", 4);
  }
  const std::string parts = ReadFile(Old() + "/WL03.TBL");
  const std::size_t pageSize = static_cast<unsigned char>(parts[8]) |
                               static_cast<std::size_t>(static_cast<unsigned char>(parts[9])) << 8;
  const std::size_t lostPage = parts.find(set_.parts[set_.parts.size() / 2]) / pageSize;
  ASSERT_GT(lostPage, 0u);
  long onLostPage = 0;
  for (const std::string& record : set_.parts)
    onLostPage += parts.find(record) / pageSize == lostPage ? 1 : 0;
  const long events = static_cast<long>(set_.maintenance.size());
  const long partCount = static_cast<long>(set_.parts.size());

  struct Case {
    const char* name;
    bool salvage;
    bool losePage;
    int exitStatus;
  };
  for (const Case& c : {Case{"without --salvage", false, false, 1},
                        Case{"with --salvage", true, false, undamagedStatus},
                        Case{"with --salvage and a lost page", true, true, 1}}) {
    SCOPED_TRACE(c.name);
    if (c.losePage) {
      std::fstream file(Old() + "/WL03.TBL", std::ios::binary | std::ios::in | std::ios::out);
      file.seekp(static_cast<std::streamoff>(lostPage * pageSize));
      file.write(std::string(pageSize, '\0').data(), static_cast<std::streamsize>(pageSize));
    }
    const std::string database = dir_ / (std::string(c.name) + ".db");
    const std::string report = dir_ / "r.json";
    std::vector<std::string> args = {"--new-db", database, "--report", report, Old()};
    if (c.salvage) args.insert(args.begin(), "--salvage");
    EXPECT_EQ(Run(args), c.exitStatus) << err_;
    const Json json = ParseJson(ReadFile(report));
    EXPECT_EQ(json.contains("salvaged_files"), c.salvage) << json;
    if (!c.salvage) {
      EXPECT_NE(err_.find("wrenlog-convert: WL02.TBL: --salvage reads this file's records from "
                          "its data pages instead of its damaged index\n"),
                std::string::npos)
          << err_;
      EXPECT_EQ(ReportFigure(json, "maintenance", "not_reached"), events) << json;
      EXPECT_EQ(ReportFigure(json, "parts", "not_reached"), partCount) << json;
      EXPECT_EQ(RowCount(database, "maintenance"), 0);
      continue;
    }
    EXPECT_EQ(err_.find("--salvage reads"), std::string::npos) << err_;
    EXPECT_NE(err_.find(fmt::format("wrenlog-convert: WL02.TBL: read from its data pages "
                                    "(salvage): the header claims {} records; {} salvaged, 0 of "
                                    "them without their variable part; 0 pages skipped as "
                                    "damaged\n",
                                    events, events)),
              std::string::npos)
        << err_;
    ASSERT_EQ(json["salvaged_files"].size(), 2u) << json;
    const Json& partFile = json["salvaged_files"][1];
    EXPECT_EQ(partFile["file"], "WL03.TBL") << json;
    EXPECT_EQ(partFile["claimed_records"], partCount) << json;
    const long lost = c.losePage ? onLostPage : 0;
    EXPECT_EQ(partFile["salvaged_records"], partCount - lost) << json;
    EXPECT_EQ(partFile["damaged_pages"], c.losePage ? 1 : 0) << json;
    EXPECT_EQ(partFile["not_reached"], lost) << json;
    EXPECT_EQ(ReportFigure(json, "parts", "not_reached"), lost) << json;
    EXPECT_EQ(ReportFigure(json, "maintenance", "not_reached"), 0) << json;
    EXPECT_EQ(json["damaged_files"].size(), c.losePage ? 1u : 0u) << json;
    if (c.losePage) {
      // Rows are not records here (a duplicated vehicle's parts are attempted twice): fewer
      // than the undamaged set's, and every one reported.
      EXPECT_LT(RowCount(database, "parts"), RowCount(undamaged, "parts"));
      EXPECT_EQ(RowCount(database, "parts"), ReportFigure(json, "parts", "stored")) << json;
      EXPECT_NE(err_.find(fmt::format("{} records could not be recovered", lost)),
                std::string::npos)
          << err_;
      continue;
    }
    for (const char* table : {"vehicle", "maintenance", "parts", "images", "fuel"}) {
      const std::vector<std::string> rows = TableRows(database, table);
      EXPECT_EQ(rows, TableRows(undamaged, table)) << table;
      EXPECT_EQ(rows.size(), static_cast<std::size_t>(RowCount(undamaged, table))) << table;
    }
  }
}

TEST_F(ConvertCommandTest, TableLackingAColumnIsNamedAndNothingIsWritten) {
  WriteSample(2, false);
  CreateDatabase();
  {
    wl::testing::SqliteReader db(Database(), /*writable=*/true);
    ASSERT_TRUE(db.IsOpen()) << db.Error();
    ASSERT_EQ(db.Exec("alter table parts drop column VENDOR"), SQLITE_OK);
  }
  EXPECT_EQ(Run({"--db", Database(), Old()}), 4);
  EXPECT_EQ(err_.rfind("Critical Error: Unable to open output database.\n", 0), 0u) << err_;
  EXPECT_NE(err_.find("'parts' has no column 'VENDOR'"), std::string::npos) << err_;
  for (const char* table : {"vehicle", "maintenance", "parts", "images"})
    EXPECT_EQ(RowCount(Database(), table), 0) << table;
}

// The program itself, as a script runs it.
class ConvertProgramTest : public ConvertCommandTest {
 protected:
  int RunProgram(const std::string& args) {
    const std::string command = std::string(WL_CONVERT_PROGRAM) + " " + args + " >" +
                                (dir_ / "stdout") + " 2>" + (dir_ / "stderr") + " </dev/null";
    const int raw = std::system(command.c_str());
    out_ = ReadFile(dir_ / "stdout");
    err_ = ReadFile(dir_ / "stderr");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
};

TEST_F(ConvertProgramTest, ExitStatusesOfTheProgram) {
  EXPECT_EQ(RunProgram("--help"), 0);
  EXPECT_NE(out_.find("Usage"), std::string::npos) << out_;
  EXPECT_EQ(RunProgram("--version"), 0);
  EXPECT_EQ(out_, "wrenlog-convert 1.0.0\n");
  EXPECT_EQ(RunProgram("--no-such-option"), 2);
  EXPECT_EQ(out_, "");
  EXPECT_NE(err_, "");
  EXPECT_EQ(RunProgram(dir_ / "empty"), 3);
  // The folder of the old files taken for the file of --changes: refused, and nothing made.
  WriteSample(1, false);
  EXPECT_EQ(RunProgram("--new-db " + Database() + " --changes " + Old()), 2);
  EXPECT_NE(err_.find("'" + Old() + "' was taken as the file for --changes"), std::string::npos)
      << err_;
  EXPECT_FALSE(std::filesystem::exists(Database()));
}

// A dry run does what a run does, on a copy: the database keeps its bytes and its folder its
// names, and --new-db makes no file. Its report says so and counts what the run that follows
// it stores. A file named "-" is stdout, which then holds that file alone.
TEST_F(ConvertProgramTest, DryRunLeavesTheDatabaseAndItsFolderAsTheyWere) {
  WriteSample(3, false);
  const auto listing = [this] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
      const std::string name = entry.path().filename().string();
      if (name != "stdout" && name != "stderr") names.push_back(name);  // the test's own
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto stored = [](const Json& report) { return ReportFigure(report, "Total", "stored"); };
  const std::string db = Database();

  struct Case {
    std::string options;
    int status;
    bool rejectsOut = false;  // the rejects, rather than the report, go to stdout
  };
  const Case dry[] = {
      {"--new-db " + db, 0},                 // no database yet
      {"--db " + db + " --resume", 0},       // after the run below: every row already there
      {"--db " + db + " --again", 1, true},  // every row refused
  };
  Json first;
  for (const Case& c : dry) {
    SCOPED_TRACE(c.options);
    const std::vector<std::string> before = listing();
    const std::string bytes = ReadFile(db);
    EXPECT_EQ(RunProgram("--quiet --dry-run " + c.options +
                         (c.rejectsOut ? " --rejects - " : " --report - ") + Old()),
              c.status)
        << err_;
    EXPECT_EQ(listing(), before);
    EXPECT_EQ(ReadFile(db), bytes);
    EXPECT_NE(err_.find("Total"), std::string::npos) << "the text report goes to stderr";
    EXPECT_NE(err_.find("Dry run: "), std::string::npos) << err_;
    const auto lines = Lines(out_);
    ASSERT_FALSE(lines.empty());
    for (const std::string& line : lines)
      EXPECT_TRUE(ParseJson(line).is_object()) << line;
    if (c.rejectsOut) {
      EXPECT_EQ(ParseJson(lines.front()).value("outcome", ""), "refused") << out_;
      continue;
    }
    ASSERT_EQ(lines.size(), 1u) << out_;
    const Json report = ParseJson(lines.front());
    EXPECT_EQ(report.value("dry_run", false), true) << out_;
    if (first.is_null()) {
      first = report;
      ASSERT_GT(stored(first), 0);
      // The real run stores what the dry run counted.
      ASSERT_EQ(RunProgram("--quiet --new-db " + db + " --report - " + Old()), 0) << err_;
      EXPECT_EQ(stored(ParseJson(out_)), stored(first));
      EXPECT_EQ(ParseJson(out_).value("dry_run", true), false);
    } else {
      EXPECT_EQ(stored(report), stored(first));
      EXPECT_EQ(ReportFigure(report, "Total", "already_there"), stored(first));
    }
  }
}

// A database written through the log, as every database that was there before the run is: a
// dry run makes nothing beside it, not even for a moment, also where it looks for an earlier
// conversion of the same files first.
TEST_F(ConvertProgramTest, ADryRunMakesNothingBesideALoggedDatabaseEvenForAMoment) {
  WriteSample(3, false);
  const std::string db = Database();
  ASSERT_EQ(RunProgram("--quiet --new-db " + db + " " + Old()), 0) << err_;
  ASSERT_EQ(RunProgram("--quiet --db " + db + " --resume " + Old()), 0) << err_;
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir_.Path().c_str(), IN_CREATE), 0);
  EXPECT_EQ(RunProgram("--quiet --dry-run --db " + db + " " + Old()), 2) << err_;
  EXPECT_NE(err_.find("already holds a conversion"), std::string::npos) << err_;
  EXPECT_EQ(RunProgram("--quiet --dry-run --db " + db + " --resume " + Old()), 0) << err_;
  std::vector<std::string> made;
  alignas(inotify_event) char events[4096];
  for (ssize_t got; (got = ::read(watch, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      const std::string name = event->len > 0 ? event->name : "";
      if (name != "stdout" && name != "stderr") made.push_back(name);  // the test's own
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  EXPECT_EQ(made, std::vector<std::string>{});
}

// A second conversion of the same files, refused, leaves the database as it was and nothing
// beside it.
TEST_F(ConvertProgramTest, SameFilesAgainLeaveTheDatabaseAndItsFolderAsTheyWere) {
  WriteSample(3, false);
  ASSERT_EQ(RunProgram("--quiet --new-db " + Database() + " " + Old()), 0) << err_;
  const std::string bytes = ReadFile(Database());
  const auto listing = [this] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  EXPECT_EQ(RunProgram("--quiet --db " + Database() + " " + Old()), 2) << err_;
  EXPECT_NE(err_.find("already holds a conversion of these old files"), std::string::npos) << err_;
  EXPECT_EQ(ReadFile(Database()), bytes);
  EXPECT_EQ(listing(), before);
}

// A report to /dev/stdout is written where the descriptor points, after the text report,
// rather than replacing the file the shell opened.
TEST_F(ConvertProgramTest, ReportToStandardOutputFollowsTheTextReport) {
  WriteSample(2, false);
  CreateDatabase();
  ASSERT_EQ(RunProgram("--db " + Database() + " --report /dev/stdout " + Old()), 0) << err_;
  const auto lines = Lines(out_);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(out_.find("Total"), std::string::npos) << out_;
  Json json = ParseJson(lines.back());
  ASSERT_TRUE(json.is_object()) << out_;
  EXPECT_EQ(json.begin().key(), "source") << out_;
}

// A database that stops taking rows (here at a file-size limit, the program ignoring the
// signal that would end it): exit 5, every row reported stored is in the file, and every row
// lost with the failed commit is a "Commit" line of the rejects, here read through a pipe (a
// pipe has no size limit). The supplied values listed are those of rows in the file.
TEST_F(ConvertProgramTest, FullDiskExitsFiveAndEveryRowReportedStoredIsInTheDatabase) {
  // Large enough that the limit is met after many commits, not within the first few: rows are
  // committed every few dozen milliseconds, and a fast run fills 2 MiB in about that time.
  WriteSample(300, false);
  CreateDatabase();
  const std::string report = dir_ / "r.json";
  const std::string stdoutPath = dir_ / "stdout", stderrPath = dir_ / "stderr";
  const std::string db = Database(), old = Old();
  const std::string changes = dir_ / "changes.jsonl";
  const char* const argv[] = {WL_CONVERT_PROGRAM, "--quiet",       "--db",      db.c_str(),
                              "--report",         report.c_str(),  "--rejects", "/dev/fd/3",
                              "--changes",        changes.c_str(), old.c_str(), nullptr};
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {  // only calls that are safe after fork, up to exec
    ::dup2(pipeFds[1], 3);
    const int out = ::open(stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    const rlimit limit{6 << 20, 6 << 20};  // about half of the 66,000 rows' database
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  std::string rejects;
  char buffer[65536];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    ASSERT_GT(n, 0);
    rejects.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int raw = 0;
  ASSERT_EQ(::waitpid(child, &raw, 0), child);
  err_ = ReadFile(stderrPath);
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << WTERMSIG(raw);
  EXPECT_EQ(WEXITSTATUS(raw), 5) << err_;
  EXPECT_NE(err_.find(": the database could not be written: "), std::string::npos) << err_;
  EXPECT_NE(err_.find("Free space and run the same command again with --resume added: the rows "
                      "stored now are found there, not offered twice"),
            std::string::npos)
      << err_;

  Json json = ParseJson(ReadFile(report));
  EXPECT_EQ(json.value("exit_status", -1), 5) << json;
  long stored = 0;
  for (const char* table : {"vehicle", "maintenance", "parts", "images"}) {
    EXPECT_EQ(RowCount(db, table), ReportFigure(json, table, "stored")) << table;
    stored += RowCount(db, table);
  }
  // A plain set makes one row of each record: the records stored are the rows in the file,
  // those whose rows were lost with the commit are not among them.
  for (const Json& table : json["tables"]) {
    EXPECT_EQ(table["account"].value("stored", -1L),
              RowCount(db, table.value("table", std::string())))
        << table;
  }
  EXPECT_LT(stored, ReportFigure(json, "Total", "old_records"));
  // The lines of failed statements; the records the stopped run never offered are counted in
  // lines of their own.
  std::vector<std::string> lines;
  long notConverted = 0;
  for (const auto& text : Lines(rejects)) {
    const Json line = ParseJson(text);
    if (line.value("outcome", "") == "refused") {
      lines.push_back(text);
    } else {
      EXPECT_EQ(line.value("outcome", ""), "not_converted") << text;
      notConverted += line.value("count", 0L);
    }
  }
  EXPECT_EQ(static_cast<long>(lines.size()), ReportFigure(json, "Total", "failed_statements"));
  EXPECT_GT(notConverted, 0);
  EXPECT_EQ(notConverted, json["total"]["account"].value("not_converted", -1L)) << json;
  EXPECT_EQ(json["total"]["account"].value("stored", -1L) +
                json["total"]["account"].value("refused", -1L) + notConverted,
            ReportFigure(json, "Total", "old_records"))
      << json;
  // The lost rows, and the statement that met the failure, fail for the same reason.
  long commits = 0;
  for (const auto& text : lines) {
    Json line = ParseJson(text);
    ASSERT_TRUE(line.is_object()) << text;
    ASSERT_EQ(line.value("message", "").rfind("3026: ", 0), 0u) << text;
    if (line["statement"] == "Commit") ++commits;
  }
  EXPECT_GT(commits, 0) << rejects;

  // This set supplies only vehicles' values; each one listed is of a vehicle in the file.
  const auto changeLines = Lines(ReadFile(changes));
  EXPECT_FALSE(changeLines.empty());
  long vehicleChanges = 0;
  for (const auto& [column, count] : json["changes"]["vehicle"].items())
    vehicleChanges += count.get<long>();
  EXPECT_EQ(vehicleChanges, static_cast<long>(changeLines.size())) << json;
  wl::testing::SqliteReader database(db);
  ASSERT_TRUE(database.IsOpen()) << database.Error();
  for (const auto& text : changeLines) {
    const Json line = ParseJson(text);
    ASSERT_EQ(line.value("table", ""), "vehicle") << text;
    const std::string key = line["key"].value("VEHICLE_KEY", "");
    const auto found = database.Rows("select count(*) from vehicle where VEHICLE_KEY = ?1", {key});
    ASSERT_EQ(found.size(), 1u) << database.Error();
    EXPECT_EQ(found[0][0].integer, 1) << text;
  }
}

TEST_F(ConvertProgramTest, NoProgressWhenStderrIsNotATerminal) {
  WriteSample(40, false);  // long enough for several redraws on a terminal
  CreateDatabase();
  ASSERT_EQ(RunProgram("--db " + Database() + " " + Old()), 0) << err_;
  EXPECT_EQ(err_, "");
  EXPECT_NE(out_.find(kCleanSummary), std::string::npos);
}

// A small set whose supplied values are known, one of each rule: the vehicle "CAR A" with a
// date that is none, a number with a thousands separator and a price with a currency sign;
// its event 1 with a blank number and such costs; its event 2 on a date that is none, with a
// part priced "$5" that is in the part file twice; and "CAR B", a vehicle in the file twice.
class ChangesTest : public ConvertCommandTest {
 protected:
  // A vehicle whose number and date fields all read whole.
  static legacy::VehicleBuffer Vehicle(const std::string& key) {
    legacy::VehicleBuffer v;
    v.LayOut({});
    for (const conversion::ColumnMapping& c : conversion::VehicleColumns()) {
      if (c.rule == conversion::Rule::kLeadingNumber) v.SetField(c.field, "7");
      if (c.rule == conversion::Rule::kDateOrToday) v.SetField(c.field, "01/02/1990");
    }
    v.SetField(legacy::VehicleLayout::kVehicleKey, key);
    return v;
  }
  static legacy::MaintenanceBuffer Event(const std::string& date, const std::string& number,
                                         const std::string& cost) {
    legacy::MaintenanceBuffer m;
    m.LayOut({"CAR A", date, "", "Oil change", "Shop", number, "1000", cost, "Notes"});
    return m;
  }

  void WriteKnownSet() {
    legacy::VehicleBuffer a = Vehicle("CAR A");
    a.SetField(47, "13/45/1998");  // PURCHASE_DATE
    a.SetField(33, "1,250.00");    // PURCHASE_ODOMETER
    a.SetField(56, "$5");          // LOAN_AMOUNT
    const legacy::VehicleBuffer b = Vehicle("CAR B");
    legacy::VehicleBuffer duplicate = Vehicle("CAR B");
    duplicate.SetField(47, "no date");  // would be listed if the refused row were
    legacy::PartBuffer part;
    part.LayOut({"CAR A", "13/45/1998", "", "2", "Filter", "PN1", "$5", "Vendor"});
    legacy::ImageBuffer image;
    image.LayOut({"CAR A", "13/45/1998", "E2", "pic.jpg", "Picture"});
    const auto bytes = [](const auto& record) {
      return std::string(record.Image().data(), record.Image().size());
    };
    set_.vehicles = {bytes(a), bytes(b), bytes(duplicate)};
    set_.maintenance = {bytes(Event("03/15/1998", "", "1,250.00")),
                        bytes(Event("13/45/1998", "E2", "12.5"))};
    set_.parts = {bytes(part), bytes(part)};
    set_.images = {bytes(image)};
    std::filesystem::create_directory(dir_ / "old");
    ASSERT_TRUE(sample::WriteSampleSet(dir_ / "old", set_).ok);
  }

  static std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // As the date column holds it, and sqlite3 shows it.
    return fmt::format("{:04}-{:02}-{:02} 00:00:00", local.tm_year + 1900, local.tm_mon + 1,
                       local.tm_mday);
  }
};

TEST_F(ChangesTest, EverySuppliedValueOfAStoredRowIsOneLineAndTheReportCountsThem) {
  WriteKnownSet();
  CreateDatabase();
  const std::string changes = dir_ / "changes.jsonl";
  const std::string before = Today();
  ASSERT_EQ(Run({"--db", Database(), "--changes", changes, "--rejects", dir_ / "rejects.jsonl",
                 "--report", dir_ / "r.json", Old()}),
            1)
      << err_;
  const std::string after = Today();
  ASSERT_EQ(RowCount(Database(), "vehicle"), 2);
  ASSERT_EQ(RowCount(Database(), "parts"), 1);

  const Json carA = {{"VEHICLE_KEY", "CAR A"}};
  const Json event1 = {{"VEHICLE_KEY", "CAR A"}, {"EVENT_NUMBER", "0000001"}};
  const Json event2 = {{"VEHICLE_KEY", "CAR A"}, {"EVENT_NUMBER", "E2"}};
  const Json part = {{"VEHICLE_KEY", "CAR A"}, {"EVENT_NUMBER", "E2"}, {"PART_NUMBER", "PN1"}};
  const std::string today = "<today>";
  struct Expected {
    std::string table, column;
    Json key;
    std::string rule, old;
    Json value;
  };
  // In the order the rows are written and their columns set; each new value as the column
  // holds it (the number columns are DOUBLE).
  const std::vector<Expected> expected = {
      {"vehicle", "PURCHASE_ODOMETER", carA, "number", "1,250.00", "1.0"},
      {"vehicle", "PURCHASE_DATE", carA, "date", "13/45/1998", today},
      {"vehicle", "LOAN_AMOUNT", carA, "number", "$5", "0.0"},
      {"maintenance", "EVENT_NUMBER", event1, "event-number", "", "0000001"},
      {"maintenance", "PARTS_COST", event1, "number", "1,250.00", "1.0"},
      {"maintenance", "TOTAL_COST", event1, "number", "1,250.00", "1.0"},
      {"maintenance", "SERVICE_DATE", event2, "date", "13/45/1998", today},
      {"parts", "UNIT_PRICE", part, "number", "$5", "0.0"},
      {"parts", "MONTH_KEY", part, "month", "13/45/1998", ""},
      {"parts", "MONTH_NAME", part, "month", "13/45/1998", ""},
  };
  const auto lines = Lines(ReadFile(changes));
  ASSERT_EQ(lines.size(), expected.size()) << ReadFile(changes);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i]);
    const Json line = ParseJson(lines[i]);
    ASSERT_TRUE(line.is_object());
    const Expected& e = expected[i];
    std::vector<std::string> keys;
    for (const auto& item : line.items())
      keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"table", "column", "key", "rule", "old", "new"}));
    EXPECT_EQ(line["table"], e.table);
    EXPECT_EQ(line["column"], e.column);
    EXPECT_EQ(line["key"], e.key);
    EXPECT_EQ(line["rule"], e.rule);
    EXPECT_EQ(line["old"], e.old);
    if (e.value == today) {
      EXPECT_TRUE(line["new"] == before || line["new"] == after);
    } else {
      EXPECT_EQ(line["new"], e.value);
    }
  }

  // The report's counts add up to the lines, by table and column.
  const Json report = ParseJson(ReadFile(dir_ / "r.json"));
  ASSERT_TRUE(report.contains("changes")) << report;
  long total = 0;
  for (const auto& [table, columns] : report["changes"].items()) {
    for (const auto& [column, count] : columns.items()) {
      total += count.get<long>();
      long listed = 0;
      for (const Expected& e : expected)
        listed += e.table == table && e.column == column;
      EXPECT_EQ(count.get<long>(), listed) << table << " " << column;
    }
  }
  EXPECT_EQ(total, static_cast<long>(lines.size()));
  EXPECT_NE(out_.find("values supplied by the rules\n"), std::string::npos) << out_;
}

// A refused row is in the rejects, by the fields of its old record, and not in the changes.
TEST_F(ChangesTest, RejectLinesNameTheStatementTheColumnAndTheOldFields) {
  WriteKnownSet();
  CreateDatabase();
  const std::string rejects = dir_ / "rejects.jsonl";
  ASSERT_EQ(Run({"--db", Database(), "--rejects", rejects, Old()}), 1) << err_;
  const auto lines = Lines(ReadFile(rejects));
  ASSERT_EQ(lines.size(), 2u) << ReadFile(rejects);

  // The part of CAR A's event is written before CAR B's duplicate.
  const Json vehicle = ParseJson(lines[1]);
  EXPECT_EQ(vehicle["table"], "vehicle");
  EXPECT_EQ(vehicle["statement"], "Update");
  EXPECT_FALSE(vehicle.contains("event")) << vehicle;
  ASSERT_TRUE(vehicle.contains("record")) << vehicle;
  EXPECT_EQ(vehicle["record"].size(), legacy::VehicleBuffer::kFieldCount);
  EXPECT_EQ(vehicle["record"]["VehicleKey"], "CAR B");
  // A field without a name of its own goes by the first column it feeds.
  EXPECT_EQ(vehicle["record"]["PURCHASE_DATE"], "no date");
  EXPECT_EQ(vehicle["record"]["DT_YEAR"], "");
  EXPECT_TRUE(vehicle.contains("position")) << vehicle;

  const Json part = ParseJson(lines[0]);
  EXPECT_EQ(part["table"], "parts");
  EXPECT_EQ(part["statement"], "Update");
  // Part field 2 feeds no column.
  const Json record = {{"VehicleKey", "CAR A"}, {"EventDate", "13/45/1998"}, {"field 2", ""},
                       {"QUANTITY", "2"},       {"DESCRIPTION", "Filter"},   {"PART_NUMBER", "PN1"},
                       {"UNIT_PRICE", "$5"},    {"VENDOR", "Vendor"}};
  EXPECT_EQ(part["record"], record);
  const Json event = {{"VehicleKey", "CAR A"}, {"EventDate", "13/45/1998"}, {"EventNumber", "E2"}};
  EXPECT_EQ(part["event"], event);
}

}  // namespace
}  // namespace wl::cli
