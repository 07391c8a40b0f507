// The Test and the salvage step that both front ends run, on a stand-in record manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "fake_engine.h"
#include "legacy/legacy_file_set.h"
#include "legacy/salvage_step.h"
#include "legacy/test_step.h"

namespace wl::legacy {
namespace {

using testing::FakeEngine;

// Keeps each report in order, a close failure as the word "close", so tests can count them without
// a host.
class SeenReports : public FileSetReports {
 public:
  void OnDbStatus(std::string_view message) override { seen.emplace_back(message); }
  void OnCloseFailed() override { seen.emplace_back("close"); }
  std::vector<std::string> seen;
};

class StepsTest : public ::testing::Test {
 protected:
  // The file (0 to 3) whose position block a call was given; -1 for none of the four.
  int FileOf(const FakeEngine::Call& call) const {
    // Position blocks are compared by address, so a call is matched to the file whose block the
    // gateway passed.
    for (int i = 0; i < kFileCount; ++i)
      if (call.positionBlock == gateway_.positionBlocks()[static_cast<std::size_t>(i)].data())
        return i;
    return -1;
  }

  // Stat answers `counts`; a walk of a file in `damaged` meets status 2 at once, any other
  // reaches `counts` records; an open of a file in `unopenable` in salvage mode answers 12, as
  // does the normal open of unopenable_.
  void Answer(std::vector<std::int32_t> counts, std::vector<int> damaged,
              std::vector<int> unopenable = {}) {
    // The vectors are captured by copy; salvageMode_ and reads_ are fixture members the handler
    // shares across calls.
    engine_.handler = [this, counts, damaged, unopenable](const FakeEngine::Call& call, std::byte*,
                                                          std::span<std::byte> data,
                                                          char*) -> std::int16_t {
      const int file = FileOf(call);
      auto in = [file](const std::vector<int>& files) {
        return std::find(files.begin(), files.end(), file) != files.end();
      };
      switch (call.operation) {
        case kOpOpen:
          // keyNumber tells a salvage open from a normal one, and each salvage open is remembered
          // so that later reads of that file succeed.
          if (call.keyNumber == kOpenSalvage) {
            salvageMode_.push_back(file);
            return in(unopenable) ? 12 : 0;
          }
          return file == unopenable_ ? 12 : 0;
        case kOpStat: {
          const auto count = static_cast<std::uint32_t>(counts[static_cast<std::size_t>(file)]);
          // The count is written into bytes 6 to 9, where GetRecordCount reads it.
          std::memcpy(data.data() + 6, &count, sizeof count);
          return 0;
        }
        case kOpGetFirst:
          // A new walk restarts that file's read counter, then is answered like any other read.
          reads_[static_cast<std::size_t>(file)] = 0;
          [[fallthrough]];
        case kOpGetNext: {
          const bool salvaged = std::count(salvageMode_.begin(), salvageMode_.end(), file) > 0;
          // A damaged file answers 2 until it has been opened in salvage mode.
          if (in(damaged) && !salvaged) return 2;
          // After counts[file] successful reads the walk ends with 9.
          return reads_[static_cast<std::size_t>(file)]++ < counts[static_cast<std::size_t>(file)]
                     ? 0
                     : 9;
        }
        default:
          return 0;
      }
    };
  }

  FakeEngine engine_;
  Gateway gateway_{&FakeEngine::Entry};
  SeenReports reports_;
  LegacyFileSet files_{gateway_, reports_};
  // Index 0 to 3, so a value of 1 gives FILE NO 2 in the report.
  int unopenable_ = -1;  // a file whose normal open answers 12
  std::vector<int> salvageMode_;
  std::array<int, kFileCount> reads_{};
};

TEST_F(StepsTest, TheTestTellsEachCountBeforeTheNextFileIsAskedAndFindsTheDamage) {
  files_.sourceDir = "/old";
  Answer({3, 5, 0, 2}, {1});
  std::vector<std::pair<util::Table, std::int32_t>> told;
  std::vector<std::size_t> callsWhenTold;
  const std::optional<TestFindings> findings =
      TestOldFiles(files_, [&](util::Table table, std::int32_t count) {
        told.emplace_back(table, count);
        callsWhenTold.push_back(engine_.calls.size());
      });
  ASSERT_TRUE(findings.has_value());
  EXPECT_EQ(told, (std::vector<std::pair<util::Table, std::int32_t>>{{util::Table::kVehicle, 3},
                                                                     {util::Table::kMaintenance, 5},
                                                                     {util::Table::kParts, 0},
                                                                     {util::Table::kImages, 2}}));
  // Four opens, then one Stat per count: each count is told right after its own Stat.
  EXPECT_EQ(callsWhenTold, (std::vector<std::size_t>{5, 6, 7, 8}));
  EXPECT_FALSE(findings->Sound());
  EXPECT_EQ(findings->reach[0].reached, 3);
  EXPECT_FALSE(findings->reach[0].Damaged());
  EXPECT_TRUE(findings->reach[1].Damaged());
  // A walk stopped at its first read leaves all 5 counted records not reached, and damage found by
  // a walk shows no report.
  EXPECT_EQ(findings->reach[1].NotReached(), 5);
  EXPECT_EQ(findings->reach[3].reached, 2);
  EXPECT_TRUE(reports_.seen.empty());
}

TEST_F(StepsTest, FilesThatDoNotOpenGiveNoFindingsAndTheirReport) {
  files_.sourceDir = "/old";
  Answer({1, 1, 1, 1}, {});
  unopenable_ = 1;
  bool told = false;
  // The second file fails to open, so no count is told and there are no findings; the open's
  // report is the only message.
  EXPECT_FALSE(TestOldFiles(files_, [&](util::Table, std::int32_t) { told = true; }));
  EXPECT_FALSE(told);
  ASSERT_EQ(reports_.seen.size(), 1u);
  EXPECT_EQ(reports_.seen[0].rfind("DBRC:  12 during OPCODE:  0 on FILE NO:  2", 0), 0u);
}

class Answers : public SalvageEvents {
 public:
  // Logs each question and step in the order the salvage step makes them.
  SalvageChoice AskSalvage(const FileReach& damaged) override {
    seen.push_back("ask " + std::to_string(damaged.fileIndex));
    return yes ? SalvageChoice::kSalvage : SalvageChoice::kSkip;
  }
  void SalvageStarting(const FileReach& damaged) override {
    seen.push_back("start " + std::to_string(damaged.fileIndex));
  }
  void SalvageEnded(const FileReach& damaged, const std::optional<FileSalvage>& salvage) override {
    seen.push_back((salvage ? "salvaged " : "not opened ") + std::to_string(damaged.fileIndex));
  }
  bool yes = true;
  std::vector<std::string> seen;
};

TEST_F(StepsTest, SalvageAsksForEachDamagedFileNotSwitchedYetAndReplacesItsFindings) {
  files_.sourceDir = "/old";
  // Files 1 to 3 walk into damage, and file 3 also fails its salvage open, which reports FILE NO
  // 4.
  Answer({3, 5, 4, 2}, {1, 2, 3}, {3});
  // No callback is needed to get the findings.
  std::optional<TestFindings> findings = TestOldFiles(files_, nullptr);
  ASSERT_TRUE(findings.has_value());
  SalvagedSet switched{};
  switched[2] = true;  // switched after the same Test already: not asked again
  Answers events;

  // Declined salvage makes no salvage open and leaves every finding as it was.
  events.yes = false;
  FileSetReach reach = findings->reach;
  EXPECT_TRUE(SalvageDamagedFiles(files_, reach, switched, events).empty());
  EXPECT_EQ(events.seen, (std::vector<std::string>{"ask 1", "ask 3"}));
  EXPECT_TRUE(reach[1].Damaged());
  EXPECT_TRUE(salvageMode_.empty());

  events.yes = true;
  events.seen.clear();
  const std::vector<FileSalvage> salvaged = SalvageDamagedFiles(files_, reach, switched, events);
  EXPECT_EQ(events.seen, (std::vector<std::string>{"ask 1", "start 1", "salvaged 1", "ask 3",
                                                   "start 3", "not opened 3"}));
  ASSERT_EQ(salvaged.size(), 1u);
  EXPECT_EQ(salvaged[0].reach.fileIndex, 1);
  // After the switch file 1 is walked again and its findings are replaced, now reaching all 5
  // records.
  EXPECT_FALSE(reach[1].Damaged());  // the walk after the switch reached every record
  EXPECT_EQ(reach[1].reached, 5);
  EXPECT_TRUE(reach[3].Damaged());  // could not be opened so: keeps its damage
  // Only the file whose salvage open worked is added; file 2 was already set.
  EXPECT_EQ(switched, (SalvagedSet{false, true, true, false}));
  ASSERT_EQ(reports_.seen.size(), 1u);  // the failed open's report
  EXPECT_EQ(reports_.seen[0].rfind("DBRC:  12 during OPCODE:  0 on FILE NO:  4", 0), 0u);
}

}  // namespace
}  // namespace wl::legacy
