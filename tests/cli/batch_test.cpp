// wrenlog-convert --out-dir: many installations, each in a process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cli_test_support.h"
#include "program_fixture.h"
#include "sample_set.h"

namespace wl::cli {
namespace {

using testing::Lines;
using testing::ReadFile;
using testing::RowCount;
using testing::TempDir;
using Json = nlohmann::ordered_json;

class BatchTest : public testing::ProgramFixture {
 protected:
  Json Batch(const std::string& out = "out") {
    return Json::parse(ReadFile(dir_ / (out + "/batch.json")), nullptr, false);
  }
};

// The entry of the installation called `name`, or null.
Json EntryNamed(const Json& batch, const std::string& name) {
  for (const Json& entry : batch["installations"]) {
    if (entry["name"] == name) return entry;
  }
  return nullptr;
}

// The files of one installation in the output folder, each with its bytes and the time it was
// last changed: a rerun that rewrote one with the same bytes still shows.
std::map<std::string, std::string> FilesOf(const std::filesystem::path& out,
                                           const std::string& name) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(out)) {
    const std::string file = entry.path().filename().string();
    if (file.rfind(name + ".", 0) != 0) continue;
    files[file] = std::to_string(entry.last_write_time().time_since_epoch().count()) + " " +
                  ReadFile(entry.path());
  }
  return files;
}

TEST_F(BatchTest, OneFailedInstallationStopsNoOtherAndGivesTheExitStatus) {
  const std::string a = Sample("shop-a", 3, 1), b = Sample("shop-b", 4, 2);
  const std::string missing = dir_ / "shop-gone";
  std::filesystem::create_directory(missing);  // no old files in it
  ASSERT_EQ(Run({"--out-dir", dir_ / "out", "--with-changes", "--jobs", "2", a, missing, b}), 3)
      << err_;

  const auto lines = Lines(out_);
  ASSERT_EQ(lines.size(), 3u + 1u + 3u) << out_;  // one per installation, then the table
  const Json batch = Batch();
  ASSERT_TRUE(batch.is_object()) << ReadFile(dir_ / "out/batch.json");
  EXPECT_EQ(batch["exit_status"], 3);
  ASSERT_EQ(batch["installations"].size(), 3u);
  for (const Json& one : batch["installations"]) {
    SCOPED_TRACE(one.dump());
    const std::string name = one["name"];
    const std::string database = dir_ / ("out/" + name + ".DB");
    if (name == "shop-gone") {
      EXPECT_EQ(one["exit_status"], 3);
      EXPECT_TRUE(one["database"].is_null());
      EXPECT_FALSE(std::filesystem::exists(database)) << "no database for old files not opened";
      EXPECT_TRUE(one["error"].is_string());
      continue;
    }
    EXPECT_EQ(one["exit_status"], 0);
    EXPECT_EQ(one["database"], database);
    ASSERT_EQ(one["tables"].size(), 4u);
    for (const Json& table : one["tables"]) {
      EXPECT_EQ(RowCount(database, table["table"]), table["stored"].get<long>());
      // Every old record of a plain set is stored, as the entry's account says.
      ASSERT_TRUE(table.contains("account")) << table;
      EXPECT_EQ(table["account"].value("stored", -1L), table["old_records"].get<long>());
    }
    EXPECT_TRUE(std::filesystem::exists(dir_ / ("out/" + name + ".report.json")));
    EXPECT_TRUE(std::filesystem::exists(dir_ / ("out/" + name + ".rejects.jsonl")));
    // --with-changes: each installation lists what the rules supplied beside it.
    EXPECT_EQ(one["changes"], dir_ / ("out/" + name + ".changes.jsonl"));
    const Json report = Json::parse(ReadFile(dir_ / ("out/" + name + ".report.json")));
    EXPECT_TRUE(report.contains("changes")) << report.dump();
  }

  // A second batch finds the databases there: those installations are refused (their entries
  // as the first batch wrote them), the others go on.
  ASSERT_EQ(Run({"--out-dir", dir_ / "out", a}), 4) << out_;
  EXPECT_EQ(Batch()["installations"][0]["exit_status"], 0);
}

TEST_F(BatchTest, ChangesTakeAFileAloneAndNoneInABatch) {
  const std::string a = Sample("shop", 1, 1);
  EXPECT_EQ(Run({"--out-dir", dir_ / "out", "--changes", dir_ / "c.jsonl", a}), 2);
  EXPECT_EQ(Run({"--new-db", dir_ / "x.DB", a, "--changes"}), 2);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out/batch.json"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "x.DB"));
}

TEST_F(BatchTest, SourcesOfOneNameAreAUsageError) {
  const std::string a = Sample("shop", 1, 1);
  std::filesystem::create_directory(dir_ / "other");
  const std::string b = Sample("other/shop", 1, 2);
  EXPECT_EQ(Run({"--out-dir", dir_ / "out", a, b}), 2);
  EXPECT_NE(err_.find("'shop'"), std::string::npos) << err_;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out/batch.json"));
}

// A batch run again into its folder: a finished installation's files and entry stay as they
// were, refused without --resume (exit 4, naming it) and skipped with it; an installation that
// had not finished converts; batch.json keeps one entry per installation over both batches.
TEST_F(BatchTest, ARerunLeavesFinishedInstallationsAsTheyWere) {
  struct Case {
    const char* folder;
    bool resume;
    int status;
  };
  for (const Case& c : {Case{"plain", false, 4}, Case{"resumed", true, 0}}) {
    SCOPED_TRACE(c.folder);
    const std::string folder = c.folder, out = folder + "-out";
    std::filesystem::create_directory(dir_ / folder);
    const std::string a = Sample(folder + "/shop-a", 3, 1), b = Sample(folder + "/shop-b", 2, 2);
    const std::string later = dir_ / (folder + "/shop-c");
    std::filesystem::create_directory(later);  // its old files come after the first batch
    ASSERT_EQ(Run({"--out-dir", dir_ / out, a, b, later}), 3) << out_ << err_;
    const Json first = Batch(out);
    const auto filesOfA = FilesOf(dir_ / out, "shop-a");
    ASSERT_EQ(filesOfA.size(), 3u);  // database, report, rejects

    ASSERT_TRUE(sample::WriteSampleSet(later, sample::GenerateSampleSet({2, 3, false})).ok);
    const std::string added = Sample(folder + "/shop-d", 2, 4);
    std::vector<std::string> again{"--out-dir", dir_ / out, a, later, added};
    if (c.resume) again.push_back("--resume");
    ASSERT_EQ(Run(again), c.status) << out_ << err_;

    EXPECT_EQ(FilesOf(dir_ / out, "shop-a"), filesOfA);
    const Json batch = Batch(out);
    ASSERT_TRUE(batch.is_object());
    EXPECT_EQ(batch["exit_status"], c.status);
    std::vector<std::string> names;
    for (const Json& entry : batch["installations"])
      names.push_back(entry["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"shop-a", "shop-b", "shop-c", "shop-d"}));
    // Not named again, or finished: as the first batch wrote them.
    EXPECT_EQ(EntryNamed(batch, "shop-a"), EntryNamed(first, "shop-a"));
    EXPECT_EQ(EntryNamed(batch, "shop-b"), EntryNamed(first, "shop-b"));
    for (const char* converted : {"shop-c", "shop-d"}) {
      const Json entry = EntryNamed(batch, converted);
      EXPECT_EQ(entry["exit_status"], 0) << entry;
      EXPECT_EQ(entry["rows"]["vehicle"], 2) << entry;
    }
    const std::string lineOfA = out_.substr(0, out_.find('\n'));
    EXPECT_NE(lineOfA.find("shop-a"), std::string::npos) << out_;
    EXPECT_NE(lineOfA.find(c.resume ? "skipped" : "--resume"), std::string::npos) << out_;
  }
}

// Each installation is told as it starts (stderr, silent with -q) and as it ends (stdout), with
// how many of all have ended; batch.json says which program wrote it, when, and each
// installation's account, changes and rows.
TEST_F(BatchTest, TellsEachInstallationsStartAndEndAndKeepsTheirFigures) {
  const std::string a = Sample("shop-a", 3, 1), b = Sample("shop-b", 2, 2);
  ASSERT_EQ(Run({"--out-dir", dir_ / "out", "--with-changes", "--jobs", "1", a, b}), 0) << err_;
  const auto started = Lines(err_), ended = Lines(out_);
  ASSERT_EQ(started.size(), 2u) << err_;
  EXPECT_EQ(started[0], "[0/2] shop-a: started, " + a + " -> " + (dir_ / "out/shop-a.DB"));
  EXPECT_EQ(started[1].rfind("[1/2] shop-b: started, ", 0), 0u) << started[1];
  ASSERT_GE(ended.size(), 2u);
  EXPECT_EQ(ended[0].rfind("[1/2] shop-a: converted (exit 0)", 0), 0u) << ended[0];
  EXPECT_EQ(ended[1].rfind("[2/2] shop-b: converted (exit 0)", 0), 0u) << ended[1];

  const Json batch = Batch();
  const std::regex utc(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
  EXPECT_TRUE(std::regex_match(batch["started_at"].get<std::string>(), utc)) << batch;
  EXPECT_TRUE(std::regex_match(batch["ended_at"].get<std::string>(), utc)) << batch;
  EXPECT_LE(batch["started_at"], batch["ended_at"]);
  ASSERT_EQ(Run({"--version"}), 0);
  EXPECT_EQ("wrenlog-convert " + batch["version"].get<std::string>() + "\n", out_);
  for (const Json& entry : batch["installations"]) {
    SCOPED_TRACE(entry.dump());
    EXPECT_TRUE(std::regex_match(entry["ended_at"].get<std::string>(), utc));
    EXPECT_EQ(entry["account"], entry["total"]["account"]);
    long changes = 0;
    for (const auto& [table, count] : entry["changes_counts"].items())
      changes += count.get<long>();
    EXPECT_EQ(changes, static_cast<long>(Lines(ReadFile(entry["changes"])).size()));
    for (const auto& [table, rows] : entry["rows"].items())
      EXPECT_EQ(rows.get<long>(), RowCount(entry["database"], table)) << table;
  }

  ASSERT_EQ(Run({"--out-dir", dir_ / "quiet", "-q", Sample("shop-q", 1, 3)}), 0);
  EXPECT_EQ(err_, "");
}

// Ctrl-C stops every installation cleanly; --resume then finishes them all.
TEST_F(BatchTest, InterruptStopsAllAndResumeFinishesThem) {
  std::vector<std::string> args{"--out-dir", dir_ / "out", "--jobs", "1"};
  for (const char* name : {"one", "two", "three"})
    args.push_back(Sample(name, 300, 7));
  const pid_t batch = Start(args);
  ASSERT_GT(batch, 0);
  // Once the first installation has its database, it is converting.
  for (int i = 0; i < 3000 && !std::filesystem::exists(dir_ / "out/one.DB"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ::kill(batch, SIGINT);
  ASSERT_EQ(Finish(batch), 130) << out_ << err_;

  Json stopped = Batch();
  ASSERT_TRUE(stopped.is_object());
  EXPECT_EQ(stopped["exit_status"], 130);
  for (const Json& one : stopped["installations"]) {
    SCOPED_TRACE(one.dump());
    // Stopped ones kept what they report stored; those never started made no database.
    const int status = one["exit_status"];
    EXPECT_TRUE(status == 0 || status == 130);
    if (!one["started"].get<bool>()) {
      EXPECT_TRUE(one["database"].is_null());
    }
    for (const Json& table : one["tables"]) {
      if (one["database"].is_string()) {
        EXPECT_EQ(RowCount(one["database"], table["table"]), table["stored"].get<long>());
      }
    }
  }

  args.push_back("--resume");
  ASSERT_EQ(Run(args), 0) << out_ << err_;
  const Json resumed = Batch();  // kept: a loop over a part of a temporary would dangle
  for (const Json& one : resumed["installations"]) {
    SCOPED_TRACE(one.dump());
    EXPECT_EQ(one["exit_status"], 0);
    for (const Json& table : one["tables"]) {
      // The report speaks for the whole conversion: rows found already there are stored.
      EXPECT_EQ(table["stored"].get<long>(), table["old_records"].get<long>());
      EXPECT_LE(table.value("already_there", 0L), table["stored"].get<long>());
      EXPECT_EQ(RowCount(one["database"], table["table"]), table["old_records"].get<long>());
      // A record whose row an earlier run stored counts as stored.
      EXPECT_EQ(table["account"].value("stored", -1L), table["old_records"].get<long>());
    }
  }
}

}  // namespace
}  // namespace wl::cli
