#include "cli/review_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_test_support.h"

namespace wl::cli {
namespace {

using testing::TempDir;

constexpr const char* kRefused =
    R"({"table":"parts","outcome":"refused","vehicle_key":"A","position":7,"statement":"Update"})";
constexpr const char* kCommit =
    R"({"table":"parts","outcome":"refused","vehicle_key":"A","position":9,"statement":"Commit"})";
constexpr const char* kNotConverted =
    R"({"table":"parts","outcome":"not_converted","count":3,"reason":"the run stopped"})";
constexpr const char* kDate =
    R"({"table":"vehicle","column":"LOAN_DATE","key":{"VEHICLE_KEY":"A"},"rule":"date","old":"","new":"2026-12-17 00:00:00"})";

struct Carried {
  std::vector<std::string> lines;
  bool ok = false;
};

Carried Carry(CarriedLines& carried, const std::string& path) {
  Carried out;
  std::string error;
  out.ok = carried.Carry(
      path, [&out](std::string_view line) { out.lines.emplace_back(line); }, error);
  return out;
}

void Write(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The interrupted run's lines that still hold are carried, each as often as it was there; its
// count of records not converted, its lost rows, a line of no kind and a line cut short are not.
TEST(CarriedLinesTest, RejectsKeepTheLinesThatStillHoldEachStandingForOne) {
  TempDir dir;
  const std::string path = dir / "r.jsonl";
  Write(path, std::string(kRefused) + "\n" + kRefused + "\n" + kCommit + "\n" + kNotConverted +
                  "\nnot json\n" + kRefused);  // the last line lost its end
  CarriedLines carried(ReviewFile::kRejects);
  const Carried out = Carry(carried, path);
  ASSERT_TRUE(out.ok);
  EXPECT_EQ(out.lines,
            (std::vector<std::string>{std::string(kRefused) + "\n", std::string(kRefused) + "\n"}));
  EXPECT_EQ(carried.Carried(), 2);
  EXPECT_EQ(carried.LeftOut(), 4);
  // This run writes the line again twice, then a third time: only the third is new.
  const std::string line = std::string(kRefused) + "\n";
  EXPECT_FALSE(carried.Fresh(line));
  EXPECT_FALSE(carried.Fresh(line));
  EXPECT_TRUE(carried.Fresh(line));
  EXPECT_TRUE(carried.Fresh(std::string(kCommit) + "\n"));
  EXPECT_TRUE(carried.Fresh(std::string(kNotConverted) + "\n"));
}

// A changes line is its row's value: the same table, column and key is not written again, even
// when this run would supply another value (today's date on another day).
TEST(CarriedLinesTest, ChangesAreKnownByTableColumnAndKey) {
  TempDir dir;
  const std::string path = dir / "c.jsonl";
  Write(path, std::string(kDate) + "\n");
  CarriedLines carried(ReviewFile::kChanges);
  ASSERT_TRUE(Carry(carried, path).ok);
  ASSERT_EQ(carried.Values().size(), 1u);
  EXPECT_EQ(carried.Values()[0].table, conversion::Table::kVehicle);
  EXPECT_EQ(carried.Values()[0].supply, conversion::Supply::kDate);
  std::string later = kDate;
  later.replace(later.find("2026-12-17"), 10, "2027-01-02");
  EXPECT_FALSE(carried.Fresh(later + "\n"));
  EXPECT_FALSE(carried.Fresh(std::string(kDate) + "\n"));
  std::string other = kDate;
  other.replace(other.find(R"("A")"), 3, R"("B")");
  EXPECT_TRUE(carried.Fresh(other + "\n"));
}

// Only a file of that name is read: a link there is replaced as a name, never read through,
// and no file carries nothing.
TEST(CarriedLinesTest, NoFileOrALinkCarriesNothing) {
  TempDir dir;
  Write(dir / "elsewhere", std::string(kRefused) + "\n");
  std::filesystem::create_symlink(dir / "elsewhere", dir / "link");
  for (const char* name : {"link", "missing"}) {
    SCOPED_TRACE(name);
    CarriedLines carried(ReviewFile::kRejects);
    const Carried out = Carry(carried, dir / name);
    EXPECT_TRUE(out.ok);
    EXPECT_TRUE(out.lines.empty());
    EXPECT_TRUE(carried.Fresh(std::string(kRefused) + "\n"));
  }
}

}  // namespace
}  // namespace wl::cli
