// SIGTERM and SIGHUP stop wrenlog-convert as Ctrl-C does, one run or a batch, and a batch that
// dies takes its installations with it.
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_test_support.h"
#include "output/new_database.h"
#include "program_fixture.h"

namespace wl::cli {
namespace {

using testing::ReadFile;
using testing::RowCount;
using Json = nlohmann::ordered_json;
using std::chrono::steady_clock;

// Large enough that a run is still converting when its database has appeared.
constexpr int kVehicles = 300;
constexpr auto kLongEnough = std::chrono::seconds(60);

bool WaitForFile(const std::string& path) {
  const auto deadline = steady_clock::now() + kLongEnough;
  while (!std::filesystem::exists(path)) {
    if (steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The processes `parent` started that are still its children.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) +
                   "/children");
  std::vector<pid_t> children;
  for (pid_t child = 0; in >> child;)
    children.push_back(child);
  return children;
}

// No name in the folder that starts with a dot: what a run killed while writing would leave.
std::vector<std::string> HiddenFiles(const std::filesystem::path& folder) {
  std::vector<std::string> hidden;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.') hidden.push_back(name);
  }
  return hidden;
}

// Mounts a file system of `megabytes` at `folder`, seen by this process and its children alone;
// false when the system does not allow it (no privilege to make a mount namespace).
bool MountSmallFileSystem(const std::string& folder, int megabytes) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  // Mounts made here stay here.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  std::filesystem::create_directory(folder);
  const std::string size = "size=" + std::to_string(megabytes) + "m";
  return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) == 0;
}

class StopSignalTest : public testing::ProgramFixture {};

struct StopCase {
  int signal;
  int status;
  const char* cause;  // how the message and the batch's line open
};

constexpr StopCase kStops[] = {
    {SIGTERM, 143, "stopped by SIGTERM"},
    {SIGHUP, 129, "stopped by SIGHUP"},
    {SIGINT, 130, "interrupted"},
};

TEST_F(StopSignalTest, ASignalStopsARunAfterItsRowWithItsOutputsWritten) {
  const std::string old = Sample("old", kVehicles, 5);
  for (const StopCase& c : kStops) {
    SCOPED_TRACE(c.cause);
    const std::string out = dir_ / ("run-" + std::to_string(c.signal));
    std::filesystem::create_directory(out);
    const std::string database = out + "/W.DB", report = out + "/report.json";
    const pid_t run = Start(
        {"--new-db", database, "--report", report, "--rejects", out + "/rejects.jsonl", "-q", old});
    ASSERT_TRUE(WaitForFile(database));
    ::kill(run, c.signal);
    ASSERT_EQ(Finish(run), c.status) << err_;
    EXPECT_NE(err_.find(std::string(c.cause) + ": stopped after the current row"),
              std::string::npos)
        << err_;
    EXPECT_NE(err_.find("--resume"), std::string::npos) << err_;
    const Json written = Json::parse(ReadFile(report), nullptr, false);
    ASSERT_TRUE(written.is_object()) << ReadFile(report);
    EXPECT_EQ(written["interrupted"], true);
    EXPECT_EQ(written["exit_status"], c.status);
    for (const Json& table : written["tables"])
      EXPECT_EQ(RowCount(database, table["table"]), table["stored"].get<long>()) << table;
    EXPECT_TRUE(std::filesystem::exists(out + "/rejects.jsonl"));
    EXPECT_EQ(HiddenFiles(out), std::vector<std::string>{});
  }
}

// The first signal asks for a stop after the current row; a second, of any of the three, ends
// the run at once, as the signal ends any program. (Two of one kind sent together would be
// delivered as one: the kernel keeps one of each pending.)
TEST_F(StopSignalTest, ASecondSignalEndsTheRunAtOnce) {
  const std::string old = Sample("old", kVehicles, 5);
  for (const auto& [first, second] : {std::pair{SIGTERM, SIGINT}, std::pair{SIGINT, SIGHUP}}) {
    SCOPED_TRACE(::testing::Message() << first << " then " << second);
    const std::string database = dir_ / ("W" + std::to_string(first) + ".DB");
    const pid_t run = Start({"--new-db", database, "-q", old});
    ASSERT_TRUE(WaitForFile(database));
    ::kill(run, first);
    ::kill(run, second);
    int raw = 0;
    ASSERT_EQ(::waitpid(run, &raw, 0), run);
    ASSERT_TRUE(WIFSIGNALED(raw)) << "exit " << WEXITSTATUS(raw);
    // Both pending at once, the kernel chooses which is handled first.
    EXPECT_TRUE(WTERMSIG(raw) == first || WTERMSIG(raw) == second) << WTERMSIG(raw);
    Finish(run);  // the output files only
  }
}

// Also when the signal reaches every process of the batch at once, as a service stop sends it:
// the stop the batch passes on then counts once, and each installation still writes its report.
TEST_F(StopSignalTest, ABatchPassesTheSignalToEveryInstallation) {
  const std::string a = Sample("shop-a", kVehicles, 5), b = Sample("shop-b", kVehicles, 6);
  struct Case {
    StopCase stop;
    bool everyProcess;
  };
  std::vector<Case> cases;
  for (const StopCase& stop : kStops)
    cases.push_back({stop, false});
  cases.push_back({kStops[0], true});
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.stop.cause) + (c.everyProcess ? ", to every process" : ""));
    const std::string out =
        dir_ / ("batch-" + std::to_string(c.stop.signal) + (c.everyProcess ? "-all" : ""));
    const pid_t batch = Start({"--out-dir", out, "--jobs", "2", "-q", a, b});
    ASSERT_TRUE(WaitForFile(out + "/shop-a.DB"));
    ASSERT_TRUE(WaitForFile(out + "/shop-b.DB"));
    if (c.everyProcess) {
      for (const pid_t one : ChildrenOf(batch))
        ::kill(one, c.stop.signal);
    }
    ::kill(batch, c.stop.signal);
    ASSERT_EQ(Finish(batch), c.stop.status) << out_ << err_;
    const Json written = Json::parse(ReadFile(out + "/batch.json"), nullptr, false);
    ASSERT_TRUE(written.is_object());
    EXPECT_EQ(written["exit_status"], c.stop.status);
    for (const Json& entry : written["installations"]) {
      SCOPED_TRACE(entry.dump());
      EXPECT_EQ(entry["exit_status"], c.stop.status);
      ASSERT_TRUE(entry["report"].is_string());
      const Json report = Json::parse(ReadFile(entry["report"]), nullptr, false);
      EXPECT_EQ(report["exit_status"], c.stop.status);
    }
    EXPECT_NE(out_.find(std::string("shop-a: ") + c.stop.cause), std::string::npos) << out_;
    EXPECT_EQ(HiddenFiles(out), std::vector<std::string>{});
  }
}

// Killed outright (kill -9, the out-of-memory killer), a batch can tell nothing; its
// installations then stop as after SIGTERM, each with its report, and --resume finishes them.
TEST_F(StopSignalTest, ABatchKilledTakesItsInstallationsWithIt) {
  // Orphans come to this process, which can then wait for them within a bound.
  ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  std::vector<std::string> args{"--out-dir", dir_ / "out", "--jobs", "3"};
  for (const char* name : {"one", "two", "three"})
    args.push_back(Sample(name, kVehicles, 7));
  const pid_t batch = Start(args);
  for (const char* name : {"one", "two", "three"})
    ASSERT_TRUE(WaitForFile(dir_ / (std::string("out/") + name + ".DB")));
  // All three, unless one has already finished on a machine busy elsewhere.
  const std::vector<pid_t> installations = ChildrenOf(batch);
  ASSERT_FALSE(installations.empty());
  for (const pid_t one : installations) {
    // As ps and top show it.
    EXPECT_EQ(ReadFile("/proc/" + std::to_string(one) + "/comm"), "wrenlog-convert\n");
  }
  ::kill(batch, SIGKILL);
  EXPECT_EQ(Finish(batch), -1);

  std::map<pid_t, int> ends;
  const auto deadline = steady_clock::now() + kLongEnough;
  while (steady_clock::now() < deadline) {
    int raw = 0;
    const pid_t ended = ::waitpid(-1, &raw, WNOHANG);
    if (ended < 0 && errno == ECHILD) break;
    if (ended > 0) {
      ends[ended] = WIFEXITED(raw) ? WEXITSTATUS(raw) : -WTERMSIG(raw);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  EXPECT_FALSE(ends.empty());
  for (const pid_t one : installations) {
    if (ends.count(one) > 0) {
      EXPECT_EQ(ends[one], 143) << one;
    } else if (::kill(one, 0) == 0) {
      ::kill(one, SIGKILL);
      ADD_FAILURE() << one << " went on converting with no batch";
    }  // else it ended before the batch was killed, which waited for it
  }
  ::prctl(PR_SET_CHILD_SUBREAPER, 0);

  // Its last word: the installations running (or, at most, finished before it was killed).
  const Json killed = Json::parse(ReadFile(dir_ / "out/batch.json"), nullptr, false);
  ASSERT_TRUE(killed.is_object());
  EXPECT_TRUE(killed["exit_status"].is_null());
  for (const Json& entry : killed["installations"])
    EXPECT_TRUE(entry["exit_status"].is_null() || entry["exit_status"] == 0) << entry;
  args.push_back("--resume");
  ASSERT_EQ(Run(args), 0) << out_ << err_;
}

// An installation that left no report gets its entry from what its database holds, whatever
// report an earlier run left at its name.
TEST_F(StopSignalTest, AnInstallationKilledIsToldByItsDatabase) {
  std::filesystem::create_directory(dir_ / "out");
  const std::string earlier = R"({"tables":[],"total":{"stored":99,"account":{"stored":99}}})";
  std::ofstream(dir_ / "out/shop.report.json") << earlier;
  // Large enough that the installation is still converting when it is killed.
  const pid_t batch = Start({"--out-dir", dir_ / "out", Sample("shop", 4 * kVehicles, 8)});
  const std::string database = dir_ / "out/shop.DB";
  ASSERT_TRUE(WaitForFile(database));
  const std::vector<pid_t> installations = ChildrenOf(batch);
  ASSERT_EQ(installations.size(), 1u);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // some rows stored
  ::kill(installations[0], SIGKILL);
  ASSERT_EQ(Finish(batch), 5) << out_ << err_;

  const Json batchFile = Json::parse(ReadFile(dir_ / "out/batch.json"), nullptr, false);
  ASSERT_TRUE(batchFile.is_object());
  const Json entry = batchFile["installations"][0];
  EXPECT_EQ(entry["exit_status"], 5);
  EXPECT_EQ(entry["error"], "killed by signal 9; no report was written");
  EXPECT_TRUE(entry["account"].is_null());
  EXPECT_TRUE(entry["report"].is_null());
  EXPECT_TRUE(entry["total"].is_null());
  EXPECT_EQ(ReadFile(dir_ / "out/shop.report.json"), earlier);
  ASSERT_TRUE(entry["rows"].is_object()) << entry;
  for (const auto& [table, rows] : entry["rows"].items())
    EXPECT_EQ(rows.get<long>(), RowCount(database, table)) << table;
  EXPECT_NE(
      out_.find(fmt::format("its database holds {} vehicle", entry["rows"]["vehicle"].get<long>())),
      std::string::npos)
      << out_;
}

// A full disk that keeps an installation from writing its report: its line says so and gives
// the rows its database holds. (batch.json, on the same full disk, keeps its last whole word.)
// The database is there before the run, so it is written through the log, which stays beside
// it on the full disk and leaves no room for the report.
TEST_F(StopSignalTest, AnInstallationThatMetAFullDiskIsToldByItsDatabase) {
  const std::string old = Sample("shop", kVehicles, 9);
  const std::string out = dir_ / "out";
  if (!MountSmallFileSystem(out, 3)) GTEST_SKIP() << "no small file system can be mounted here";
  ASSERT_TRUE(output::CreateEmptyOutputDatabase(out + "/shop.DB").ok());
  EXPECT_EQ(Run({"--out-dir", out, "--resume", old}), 5) << out_ << err_;
  ::umount2(out.c_str(), MNT_DETACH);
  EXPECT_NE(out_.find("shop: an output not written (exit 5); its database holds "),
            std::string::npos)
      << out_;
  EXPECT_NE(out_.find(": disk full; no report was written"), std::string::npos) << out_;
}

}  // namespace
}  // namespace wl::cli
