// Rows refused by the database, as the rejects, the report and the closing words tell them
// apart: copies of stored rows, rows that differ from the stored one, other refusals.
#include <fmt/format.h>
#include <gtest/gtest.h>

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
using testing::Lines;
using testing::ReadFile;
using testing::TempDir;
using Json = nlohmann::ordered_json;

constexpr const char* kTables[] = {"vehicle", "maintenance", "parts", "images"};

// A table's line of a report ("total" for the total), or null.
Json Tally(const Json& report, const std::string& table) {
  if (table == "total") return report.value("total", Json());
  for (const Json& tally : report.value("tables", Json::array())) {
    if (tally.value("table", "") == table) return tally;
  }
  return Json();
}

// A plain sample set converted once into a fresh database: every old record is a row.
class RefusedRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(dir_ / "old");
    ASSERT_TRUE(sample::WriteSampleSet(dir_ / "old", sample::GenerateSampleSet({4, 3, false})).ok);
    ASSERT_EQ(Run({"--new-db", Database(), "--report", dir_ / "first.json", Old()}), 0) << err_;
    first_ = Json::parse(ReadFile(dir_ / "first.json"));
  }

  int Run(std::vector<std::string> args) {
    const testing::ConvertRun run = testing::RunConvertInProcess(std::move(args));
    out_ = run.out;
    err_ = run.err;
    return run.status;
  }

  void Execute(const std::string& sql) {
    wl::testing::SqliteReader db(Database(), /*writable=*/true);
    ASSERT_TRUE(db.IsOpen()) << db.Error();
    EXPECT_EQ(db.Exec(sql), SQLITE_OK) << db.Error();
  }

  // The second run into the same database, with its rejects and report.
  void ConvertAgain() {
    ASSERT_EQ(
        Run({"--db", Database(), "--again", "--rejects", Rejects(), "--report", Report(), Old()}),
        1)
        << err_;
    report_ = Json::parse(ReadFile(Report()));
    for (const std::string& text : Lines(ReadFile(Rejects())))
      rejects_.push_back(Json::parse(text));
  }

  std::string Database() const { return dir_ / "W.DB"; }
  std::string Old() const { return dir_ / "old"; }
  std::string Rejects() const { return dir_ / "rejects.jsonl"; }
  std::string Report() const { return dir_ / "second.json"; }
  long Rows(const std::string& table) const { return Tally(first_, table).value("stored", -1L); }

  TempDir dir_;
  std::string out_, err_;
  Json first_, report_;
  std::vector<Json> rejects_;
};

TEST_F(RefusedRowsTest, SecondConversionRefusesOnlyCopiesAndSaysSo) {
  ConvertAgain();
  long refused = 0;
  for (const char* table : kTables) {
    SCOPED_TRACE(table);
    ASSERT_GT(Rows(table), 0);
    EXPECT_EQ(Tally(report_, table)["refused_rows"],
              (Json{{"copies", Rows(table)}, {"conflicts", 0}, {"other", 0}}));
    refused += Rows(table);
  }
  EXPECT_EQ(Tally(report_, "total")["refused_rows"],
            (Json{{"copies", refused}, {"conflicts", 0}, {"other", 0}}));

  ASSERT_EQ(static_cast<long>(rejects_.size()), refused);
  for (const Json& line : rejects_) {
    EXPECT_EQ(line.value("statement", ""), "Update") << line;
    EXPECT_EQ(line.value("same_as_stored", Json()), true) << line;
    EXPECT_FALSE(line.contains("differs")) << line;
  }
  EXPECT_NE(out_.find(fmt::format("\n{0} rows refused: {0} copies of rows already stored (nothing "
                                  "of theirs is missing), 0 differ from the stored row, 0 for "
                                  "other reasons; see the rejects\n",
                                  refused)),
            std::string::npos)
      << out_;
}

TEST_F(RefusedRowsTest, RowThatDiffersFromTheStoredOneNamesTheColumns) {
  Execute("UPDATE vehicle SET COLOR = 'changed', DOORS = 11 WHERE rowid = 2");
  ConvertAgain();
  EXPECT_EQ(Tally(report_, "vehicle")["refused_rows"],
            (Json{{"copies", Rows("vehicle") - 1}, {"conflicts", 1}, {"other", 0}}));
  int conflicts = 0;
  for (const Json& line : rejects_) {
    if (line.value("same_as_stored", true)) continue;
    ++conflicts;
    EXPECT_EQ(line.value("table", ""), "vehicle");
    EXPECT_EQ(line["differs"], (Json{"COLOR", "DOORS"})) << line;
    // The refused row's old record is there to mend the stored one from.
    EXPECT_TRUE(line.contains("record")) << line;
  }
  EXPECT_EQ(conflicts, 1);
}

TEST_F(RefusedRowsTest, RefusalOfAnotherKindCountsAsOtherAndTheOptionIsNamed) {
  Execute("DELETE FROM images WHERE rowid = 1");
  Execute(
      "CREATE TRIGGER no_image BEFORE INSERT ON images "
      "BEGIN SELECT RAISE(ABORT, 'no more pictures'); END");
  ASSERT_EQ(Run({"--db", Database(), "--again", "--report", Report(), Old()}), 1) << err_;
  report_ = Json::parse(ReadFile(Report()));
  EXPECT_EQ(Tally(report_, "images")["refused_rows"],
            (Json{{"copies", 0}, {"conflicts", 0}, {"other", Rows("images")}}));
  const long copies = Rows("vehicle") + Rows("maintenance") + Rows("parts");
  const long refused = copies + Rows("images");
  EXPECT_EQ(Tally(report_, "total")["refused_rows"],
            (Json{{"copies", copies}, {"conflicts", 0}, {"other", Rows("images")}}));
  EXPECT_NE(out_.find(fmt::format("\n{} rows refused: {} copies of rows already stored (nothing "
                                  "of theirs is missing), 0 differ from the stored row, {} for "
                                  "other reasons; --rejects FILE lists them\n",
                                  refused, copies, Rows("images"))),
            std::string::npos)
      << out_;
}

}  // namespace
}  // namespace wl::cli
