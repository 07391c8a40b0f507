// Every old record accounted for, as the command line reports it: each table's account adds up
// to its old records, and the rejects file names every record that did not become a row.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "cli/convert_command.h"
#include "cli_test_support.h"
#include "legacy/event_records.h"
#include "sample_set.h"

namespace wl::cli {
namespace {

using testing::Capture;
using testing::Lines;
using testing::ReadFile;
using testing::Snapshot;
using testing::TempDir;
using Json = nlohmann::ordered_json;

constexpr std::array<const char*, 4> kTables = {"vehicle", "maintenance", "parts", "images"};
constexpr std::array<const char*, 4> kFiles = {"WL01.TBL", "WL02.TBL", "WL03.TBL", "WL04.TBL"};

const std::vector<std::string>& RecordsOf(const sample::SampleSet& set, int file) {
  switch (file) {
    case 0:
      return set.vehicles;
    case 1:
      return set.maintenance;
    case 2:
      return set.parts;
    default:
      return set.images;
  }
}

class AccountTest : public ::testing::Test {
 protected:
  void Write(int vehicles, bool edgeCases) {
    set_ = sample::GenerateSampleSet({vehicles, 7, edgeCases});
    std::filesystem::create_directory(dir_ / "old");
    ASSERT_TRUE(sample::WriteSampleSet(dir_ / "old", set_).ok);
  }
  std::string Old() const { return dir_ / "old"; }

  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "wrenlog-convert");
    std::vector<const char*> argv;
    for (const auto& a : args)
      argv.push_back(a.c_str());
    Capture out, err;
    CommandIo io;
    io.out = out.File();
    io.err = err.File();
    io.interrupt = &interrupt_;
    const int status = RunConvertCommand(static_cast<int>(argv.size()), argv.data(), io);
    out_ = out.Text();
    err_ = err.Text();
    return status;
  }

  // Converts into a fresh database; the report and the rejects are kept in report_ and
  // rejects_, and the old files must come out as they went in.
  int Convert(const std::string& name, bool salvage) {
    const auto before = Snapshot(Old());
    std::vector<std::string> args = {
        "--new-db",  dir_ / (name + ".db"), "--report", dir_ / "r.json",
        "--rejects", dir_ / "r.jsonl",      Old()};
    if (salvage) args.insert(args.begin(), "--salvage");
    const int status = Run(args);
    EXPECT_EQ(Snapshot(Old()), before) << "the old files changed";
    report_ = Json::parse(ReadFile(dir_ / "r.json"), nullptr, false);
    rejects_.clear();
    for (const std::string& line : Lines(ReadFile(dir_ / "r.jsonl")))
      rejects_.push_back(Json::parse(line, nullptr, false));
    return status;
  }

  const Json& Table(int file) const { return report_["tables"][static_cast<std::size_t>(file)]; }
  long Account(int file, const char* outcome) const {
    return Table(file)["account"].value(outcome, -1L);
  }
  // The rejects lines of one table and outcome.
  std::vector<Json> LinesOf(int file, const char* outcome) const {
    std::vector<Json> lines;
    for (const Json& line : rejects_) {
      if (line.value("table", "") == kTables[static_cast<std::size_t>(file)] &&
          line.value("outcome", "") == outcome)
        lines.push_back(line);
    }
    return lines;
  }

  // Every table's account adds up to its old records, which are the records written; each
  // unmatched record has a line of its own with its address, and the records not reached one
  // line per table.
  void ExpectEveryRecordAccountedFor() {
    ASSERT_TRUE(report_.is_object());
    for (int file = 0; file < 4; ++file) {
      SCOPED_TRACE(kTables[static_cast<std::size_t>(file)]);
      const Json& table = Table(file);
      ASSERT_TRUE(table.contains("account")) << table;
      long sum = 0;
      for (const auto& [outcome, count] : table["account"].items())
        sum += count.get<long>();
      EXPECT_EQ(sum, table.value("old_records", -1L)) << table;
      EXPECT_EQ(table.value("old_records", -1L), static_cast<long>(RecordsOf(set_, file).size()));
      EXPECT_EQ(table.value("not_reached", -1L), Account(file, "not_reached"));

      const std::vector<Json> unmatched = LinesOf(file, "unmatched");
      EXPECT_EQ(static_cast<long>(unmatched.size()), Account(file, "unmatched"));
      std::set<long> positions;
      for (const Json& line : unmatched) {
        EXPECT_FALSE(line.value("reason", "").empty()) << line;
        EXPECT_TRUE(line.contains("record")) << line;
        positions.insert(line.value("position", -1L));
      }
      EXPECT_EQ(positions.size(), unmatched.size()) << "one line per record";
      const std::vector<Json> notReached = LinesOf(file, "not_reached");
      if (Account(file, "not_reached") == 0) {
        EXPECT_TRUE(notReached.empty());
      } else {
        ASSERT_EQ(notReached.size(), 1u);
        EXPECT_EQ(notReached[0].value("count", -1L), Account(file, "not_reached"));
        EXPECT_EQ(notReached[0].value("file", ""), kFiles[static_cast<std::size_t>(file)]);
      }
    }
  }

  TempDir dir_;
  sample::SampleSet set_;
  std::string out_, err_;
  std::atomic<bool> interrupt_{false};
  Json report_;
  std::vector<Json> rejects_;
};

TEST_F(AccountTest, RecordsTheMatchRulesLeaveOutAreCountedAndListedWithTheirReason) {
  Write(40, true);
  EXPECT_EQ(Convert("edge", false), 1) << err_;
  ExpectEveryRecordAccountedFor();

  // Pictures with a blank event number never match (their event's number is filled first);
  // the orphans belong to no vehicle, or to no event.
  long blankPictures = 0;
  constexpr legacy::FieldSpan kNumber =
      legacy::ImageLayout::kFields[legacy::ImageLayout::kEventNumber];
  for (const std::string& image : set_.images)
    blankPictures += image.substr(kNumber.offset, kNumber.width) == std::string(kNumber.width, ' ');
  ASSERT_GT(blankPictures, 0);
  long orphanEvents = 0, orphanParts = 0;
  for (const std::string& event : set_.maintenance)
    orphanEvents += event.find("Orphaned record") != std::string::npos;
  for (const std::string& part : set_.parts)
    orphanParts += part.find("Orphaned part") != std::string::npos;
  ASSERT_GT(orphanParts, 0);
  EXPECT_EQ(Account(3, "unmatched"), blankPictures);
  EXPECT_EQ(Account(2, "unmatched"), orphanParts);
  EXPECT_EQ(Account(1, "unmatched"), orphanEvents);
  EXPECT_EQ(Account(0, "unmatched"), 0);

  for (const Json& line : LinesOf(3, "unmatched")) {
    EXPECT_EQ(line.value("event_number", "?"), "") << line;
    EXPECT_EQ(line.value("reason", "").rfind("its event number is blank; that vehicle's event", 0),
              0u)
        << line;
  }
  for (const Json& line : LinesOf(2, "unmatched")) {
    EXPECT_EQ(line["record"].value("DESCRIPTION", ""), "Orphaned part") << line;
    EXPECT_NE(line.value("reason", "").find("no vehicle '"), std::string::npos) << line;
  }
  // The refused lines keep their statement, and now say what they are.
  long refused = 0;
  for (const Json& line : rejects_) {
    if (line.value("outcome", "") != "refused") continue;
    ++refused;
    EXPECT_TRUE(line.contains("statement")) << line;
  }
  EXPECT_EQ(refused, report_["total"].value("failed_statements", -1L));
  EXPECT_NE(out_.find("Not every old record was stored: "), std::string::npos) << out_;
}

// One data page of an old file zeroed: the records on it cannot be read. With --salvage the
// rest of the file is read from its pages and exactly those are not reached; without it, the
// walk stops at the damage. Either way every record is accounted for, and the records that
// belong to records not reached are unmatched, saying so.
TEST_F(AccountTest, AZeroedDataPageIsAccountedForWithAndWithoutSalvage) {
  Write(12, false);
  const std::string pristine = dir_ / "pristine";
  std::filesystem::copy(Old(), pristine);

  struct Case {
    int file;
    bool salvage;
  };
  for (const Case c : {Case{0, false}, Case{0, true}, Case{1, false}, Case{1, true}, Case{2, false},
                       Case{2, true}}) {
    const std::string name = std::string(kFiles[static_cast<std::size_t>(c.file)]) +
                             (c.salvage ? " with --salvage" : " without --salvage");
    SCOPED_TRACE(name);
    std::filesystem::remove_all(Old());
    std::filesystem::copy(pristine, Old());
    // The data page holding the most of the file's records.
    const std::string path = Old() + "/" + kFiles[static_cast<std::size_t>(c.file)];
    std::string bytes = ReadFile(path);
    const std::size_t pageSize = static_cast<unsigned char>(bytes[8]) |
                                 static_cast<std::size_t>(static_cast<unsigned char>(bytes[9]))
                                     << 8;
    std::map<std::size_t, long> onPage;
    for (const std::string& record : RecordsOf(set_, c.file)) {
      const std::size_t at = bytes.find(record);
      ASSERT_NE(at, std::string::npos);
      ++onPage[at / pageSize];
    }
    std::size_t lostPage = 0;
    long lost = 0;
    for (const auto& [page, count] : onPage) {
      if (count > lost) std::tie(lostPage, lost) = std::pair(page, count);
    }
    std::set<std::string> lostRecords;
    for (const std::string& record : RecordsOf(set_, c.file)) {
      if (bytes.find(record) / pageSize == lostPage) lostRecords.insert(record);
    }
    bytes.replace(lostPage * pageSize, pageSize, std::string(pageSize, '\0'));
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << bytes;
    }

    EXPECT_EQ(Convert(name, c.salvage), 1) << err_;
    ExpectEveryRecordAccountedFor();
    if (HasFatalFailure()) return;
    for (int file = 0; file < 4; ++file) {
      if (file == c.file) continue;
      EXPECT_EQ(Account(file, "not_reached"), 0) << kTables[static_cast<std::size_t>(file)];
    }
    if (c.salvage) {
      EXPECT_EQ(Account(c.file, "not_reached"), lost);
    } else {
      EXPECT_GE(Account(c.file, "not_reached"), lost);
    }

    // What belonged to the records not reached: a vehicle's events, an event's parts.
    if (c.file < 2 && c.salvage) {
      const std::size_t keyAt = c.file == 0 ? 52 : 0;
      const std::size_t width = c.file == 0 ? 24 : 34;
      std::set<std::string> lostLinks, keptLinks;
      for (const std::string& record : RecordsOf(set_, c.file)) {
        (lostRecords.contains(record) ? lostLinks : keptLinks).insert(record.substr(keyAt, width));
      }
      long orphaned = 0;
      for (const std::string& record : RecordsOf(set_, c.file + 1)) {
        const std::string link = record.substr(0, width);
        orphaned += lostLinks.contains(link) && !keptLinks.contains(link);
      }
      EXPECT_GT(orphaned, 0);
      EXPECT_EQ(Account(c.file + 1, "unmatched"), orphaned);
    }
    const std::string damaged =
        std::string(kFiles[static_cast<std::size_t>(c.file)]) + " is damaged";
    for (int file = c.file + 1; file < 4; ++file) {
      for (const Json& line : LinesOf(file, "unmatched"))
        EXPECT_NE(line.value("reason", "").find(damaged), std::string::npos) << line;
    }
    if (c.file < 2) {
      EXPECT_GT(Account(c.file + 1, "unmatched"), 0);
    }
  }
}

}  // namespace
}  // namespace wl::cli
