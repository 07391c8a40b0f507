// wrenlog-convert --out-dir: many installations, each in a process of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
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
  Json Batch() { return Json::parse(ReadFile(dir_ / "out/batch.json"), nullptr, false); }
};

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
    // --changes without a file: each installation lists what the rules supplied beside it.
    EXPECT_EQ(one["changes"], dir_ / ("out/" + name + ".changes.jsonl"));
    const Json report = Json::parse(ReadFile(dir_ / ("out/" + name + ".report.json")));
    EXPECT_TRUE(report.contains("changes")) << report.dump();
  }

  // A second batch finds the databases there: those installations fail, the others go on.
  ASSERT_EQ(Run({"--out-dir", dir_ / "out", a}), 4) << out_;
  EXPECT_EQ(Batch()["installations"][0]["exit_status"], 4);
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
