// Every old record accounted for, as the command line reports it: each table's account adds up
// to its old records, and the rejects file names every record that did not become a row.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cli/convert_command.h"
#include "cli_test_support.h"
#include "convert_in_process.h"
#include "legacy/event_records.h"
#include "platform/btrieve/bytes.h"
#include "platform/btrieve/file_layout.h"
#include "sample_set.h"

namespace wl::cli {
namespace {

using testing::Capture;
using testing::Lines;
using testing::ReadFile;
using testing::RowCount;
using testing::Snapshot;
using testing::TableRows;
using testing::TempDir;
using Json = nlohmann::ordered_json;
namespace layout = btrieve::layout;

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

std::uint32_t PageSizeOf(const std::string& bytes) {
  if (bytes.size() < layout::kFcrPageSize + 2) return 0;
  return static_cast<unsigned char>(bytes[layout::kFcrPageSize]) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[layout::kFcrPageSize + 1]))
             << 8;
}

// Cuts a file after half its pages, as an incomplete copy would; answers the bytes left.
std::size_t CutInHalf(std::string& bytes) {
  const std::uint32_t pageSize = PageSizeOf(bytes);
  EXPECT_GT(pageSize, 0u);
  if (pageSize == 0) return bytes.size();
  bytes.resize(bytes.size() / pageSize / 2 * pageSize);
  return bytes.size();
}

// Makes the last child of key 0's root (a 5.x file) lead back to its first child, so that a
// walk enters the first leaf again after the root's entries. Answers the root's page.
std::uint32_t LoopKeyZero(std::string& bytes) {
  auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
  const std::uint32_t pageSize = PageSizeOf(bytes);
  const std::uint32_t root =
      btrieve::ReadSwapped32(data + layout::kFcrFirstSegment + layout::kSegmentRoot);
  if (pageSize == 0 || (static_cast<std::size_t>(root) + 1) * pageSize > bytes.size()) {
    ADD_FAILURE() << "key 0's root is not in the file";
    return btrieve::kNoPointer;
  }
  std::uint8_t* page = data + static_cast<std::size_t>(root) * pageSize;
  const std::uint32_t first = btrieve::ReadSwapped32(page + layout::kIndexFirstChild);
  EXPECT_NE(first, btrieve::kNoPointer) << "key 0 needs an index of two levels";
  btrieve::WriteSwapped32(page + layout::kIndexLastChild, first);
  return root;
}

// How many of `records` do not lie wholly in the first `size` bytes of a file. A record's bytes
// appear nowhere else in these files (an index holds keys only); copies of one record are
// looked for one after another. The sample files hold their records in list order, so each is
// looked for after the one before first.
long RecordsBeyond(const std::string& bytes, std::size_t size,
                   const std::vector<std::string>& records) {
  std::map<std::string, std::size_t> from;
  std::size_t next = 0;
  long beyond = 0;
  for (const std::string& record : records) {
    std::size_t& start = from[record];
    std::size_t at = bytes.find(record, std::max(start, next));
    if (at == std::string::npos) at = bytes.find(record, start);
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos) continue;
    start = at + 1;
    next = at + record.size();
    beyond += at + record.size() > size;
  }
  return beyond;
}

// Part records as the sample set's WL03, in the 6.x format.
std::string PartsFileV6(const std::vector<std::string>& parts) {
  btrieve::fixture::FileSpec spec;
  spec.pageSize = 4096;
  spec.recordLength = 158;
  btrieve::fixture::KeySpec vehicleKey;
  vehicleKey.segments.push_back({0, 24});
  vehicleKey.duplicates = true;
  spec.keys.push_back(vehicleKey);
  std::vector<std::uint8_t> bytes;
  const btrieve::fixture::FixtureStatus status = btrieve::fixture::BuildFixture(
      spec, parts,
      {btrieve::fixture::PhysicalOrder::kInsertion, 1, btrieve::fixture::FileFormat::kV6}, &bytes);
  EXPECT_TRUE(status.ok) << status.message;
  return {bytes.begin(), bytes.end()};
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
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
    CommandIo io;
    io.interrupt = &interrupt_;
    io.program = WL_CONVERT_PROGRAM;  // each installation of a batch
    const testing::ConvertRun run = testing::RunConvertInProcess(std::move(args), io);
    out_ = run.out;
    err_ = run.err;
    return run.status;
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

// An index that loops, or a file cut short. Without --salvage the records past the damage are
// not reached, and a loop never lets a record be counted or stored twice; with it, every record
// on the pages there is stored. Either way every table's account adds up.
TEST_F(AccountTest, ALoopingIndexOrACutFileIsAccountedForWithAndWithoutSalvage) {
  // Enough vehicles for key 0 of WL02 to take two index levels.
  Write(120, false);
  const std::string pristine = dir_ / "pristine";
  std::filesystem::copy(Old(), pristine);
  const std::string partsV6 = PartsFileV6(set_.parts);
  ASSERT_EQ(partsV6.substr(0, 2), "FC") << "a 6.x control record";

  enum class Harm { kLoop, kCut, kCutV6 };
  struct Case {
    const char* what;
    int file;
    Harm harm;
    bool salvage;
  };
  const Case cases[] = {
      {"key 0 of WL02 looping", 1, Harm::kLoop, false},
      {"key 0 of WL02 looping", 1, Harm::kLoop, true},
      {"WL03 cut in half", 2, Harm::kCut, false},
      {"WL03 cut in half", 2, Harm::kCut, true},
      {"WL03 in 6.x cut in half", 2, Harm::kCutV6, false},
      {"WL03 in 6.x cut in half", 2, Harm::kCutV6, true},
  };
  const std::regex testStep(R"(RECORDS: +(\d+) +READ IN KEY ORDER: +(\d+))");
  for (const Case& c : cases) {
    const std::string name = std::string(c.what) + (c.salvage ? " with --salvage" : "");
    SCOPED_TRACE(name);
    const auto index = static_cast<std::size_t>(c.file);
    const long records = static_cast<long>(RecordsOf(set_, c.file).size());
    std::filesystem::remove_all(Old());
    std::filesystem::copy(pristine, Old());
    const std::string path = Old() + "/" + kFiles[index];
    std::string bytes = c.harm == Harm::kCutV6 ? partsV6 : ReadFile(path);
    long lost = 0;  // records on no page the file holds
    std::uint32_t root = btrieve::kNoPointer, held = 0;
    if (c.harm == Harm::kLoop) {
      root = LoopKeyZero(bytes);
      ASSERT_NE(root, btrieve::kNoPointer);
    } else {
      const std::string whole = bytes;
      held = static_cast<std::uint32_t>(CutInHalf(bytes) / PageSizeOf(bytes));
      lost = RecordsBeyond(whole, bytes.size(), RecordsOf(set_, c.file));
      ASSERT_GT(lost, 0);
      ASSERT_LT(lost, records);
    }
    WriteBytes(path, bytes);

    const int status = Convert(name, c.salvage);
    ExpectEveryRecordAccountedFor();
    if (HasFatalFailure()) return;
    const long notReached = Account(c.file, "not_reached");
    for (int file = 0; file < 4; ++file) {
      if (file == c.file) continue;
      EXPECT_EQ(Account(file, "not_reached"), 0) << kTables[static_cast<std::size_t>(file)];
    }
    if (c.salvage) {
      EXPECT_EQ(notReached, lost);
      EXPECT_EQ(Account(c.file, "stored"), records - lost);
    } else {
      EXPECT_GE(notReached, std::max(lost, 1L));
    }
    // Every record read once: none refused as a copy of itself, no row twice.
    EXPECT_EQ(Account(c.file, "refused"), 0);
    const std::vector<std::string> rows = TableRows(dir_ / (name + ".db"), kTables[index]);
    EXPECT_EQ(static_cast<long>(rows.size()), Account(c.file, "stored"));
    EXPECT_EQ(std::set<std::string>(rows.begin(), rows.end()).size(), rows.size());
    if (notReached == 0) {
      EXPECT_EQ(status, 0) << err_;
      for (int file = 0; file < 4; ++file)
        EXPECT_EQ(Account(file, "stored"), Table(file).value("old_records", -1L));
    } else {
      EXPECT_EQ(status, 1) << err_;
    }

    // The test step met the damage and counted no more records read than the file holds.
    long told = 0;
    for (auto it = std::sregex_iterator(err_.begin(), err_.end(), testStep);
         it != std::sregex_iterator(); ++it, ++told) {
      EXPECT_EQ(std::stol((*it)[1]), records) << it->str();
      EXPECT_LT(std::stol((*it)[2]), records) << it->str();
    }
    EXPECT_GT(told, 0) << err_;
    const Json& damaged = report_["damaged_files"];
    ASSERT_EQ(damaged.size(), notReached > 0 ? 1u : 0u) << damaged;
    if (notReached > 0) {
      EXPECT_EQ(damaged[0].value("file", ""), kFiles[index]);
      EXPECT_EQ(damaged[0].value("not_reached", -1L), notReached);
      EXPECT_EQ(damaged[0].value("reached", -1L), records - notReached);
    }

    // Where the record manager met the damage: the page whose child leads back, or pages past
    // the cut (those salvage skipped from the first one lost on).
    const std::vector<Json> lines = LinesOf(c.file, "not_reached");
    if (lines.empty()) continue;
    EXPECT_EQ(lines[0].value("status", -1), 2) << lines[0];
    const std::vector<std::uint32_t> pages = lines[0].value("pages", std::vector<std::uint32_t>{});
    ASSERT_FALSE(pages.empty()) << lines[0];
    if (c.harm == Harm::kLoop) {
      EXPECT_EQ(pages, std::vector<std::uint32_t>{root});
      EXPECT_NE(lines[0].value("reason", "").find("the index loops"), std::string::npos)
          << lines[0];
    } else if (c.harm == Harm::kCut) {
      EXPECT_GE(pages.front(), held);
      if (c.salvage) {
        EXPECT_EQ(pages.front(), held);
      }
    }
  }
}

// batch.json gives every installation's account: a damaged one's adds up as a sound one's does,
// and --salvage reaches the installation it is needed in.
TEST_F(AccountTest, EachInstallationOfABatchCarriesItsAccount) {
  // Key 0 of WL03 with two index levels: the cut takes its leaves, which only salvage gets past.
  Write(120, false);
  std::string parts = ReadFile(Old() + "/WL03.TBL");
  const std::string whole = parts;
  const long lost = RecordsBeyond(whole, CutInHalf(parts), set_.parts);
  ASSERT_GT(lost, 0);
  WriteBytes(Old() + "/WL03.TBL", parts);
  const std::string sound = dir_ / "sound";
  std::filesystem::create_directory(sound);
  ASSERT_TRUE(sample::WriteSampleSet(sound, sample::GenerateSampleSet({5, 3, false})).ok);

  for (const bool salvage : {false, true}) {
    SCOPED_TRACE(salvage ? "with --salvage" : "without --salvage");
    const std::string out = dir_ / (salvage ? "out-salvage" : "out");
    const auto before = Snapshot(dir_.Path() / "old");
    const auto soundBefore = Snapshot(sound);
    std::vector<std::string> args = {"--out-dir", out, "--jobs", "1", Old(), sound};
    if (salvage) args.insert(args.begin(), "--salvage");
    EXPECT_EQ(Run(args), 1) << out_ << err_;
    EXPECT_EQ(Snapshot(dir_.Path() / "old"), before);
    EXPECT_EQ(Snapshot(sound), soundBefore);

    const Json batch = Json::parse(ReadFile(out + "/batch.json"), nullptr, false);
    ASSERT_TRUE(batch.is_object()) << ReadFile(out + "/batch.json");
    ASSERT_EQ(batch["installations"].size(), 2u) << batch;
    for (const Json& one : batch["installations"]) {
      const std::string name = one.value("name", "");
      SCOPED_TRACE(name);
      const bool damaged = name == "old";
      EXPECT_EQ(one.value("exit_status", -1), damaged ? 1 : 0);
      ASSERT_EQ(one["tables"].size(), 4u) << one;
      for (std::size_t file = 0; file < 4; ++file) {
        const Json& table = one["tables"][file];
        ASSERT_TRUE(table.contains("account")) << table;
        long sum = 0;
        for (const auto& [outcome, count] : table["account"].items())
          sum += count.get<long>();
        const long old = table.value("old_records", -1L);
        EXPECT_EQ(sum, old) << table;
        const long notReached = table["account"].value("not_reached", -1L);
        if (!damaged || file != 2) {
          EXPECT_EQ(notReached, 0) << table;
          if (!damaged) {
            EXPECT_EQ(table["account"].value("stored", -1L), old) << table;
          }
          continue;
        }
        EXPECT_EQ(old, static_cast<long>(set_.parts.size()));
        if (salvage) {
          EXPECT_EQ(notReached, lost) << table;
        } else {
          EXPECT_GE(notReached, lost) << table;
        }
        EXPECT_EQ(table["account"].value("stored", -1L), old - notReached) << table;
      }
      // The damaged file has its one line in the installation's rejects.
      long notReachedLines = 0;
      for (const std::string& line : Lines(ReadFile(out + "/" + name + ".rejects.jsonl"))) {
        const Json reject = Json::parse(line, nullptr, false);
        if (reject.value("outcome", "") != "not_reached") continue;
        ++notReachedLines;
        EXPECT_EQ(reject.value("file", ""), "WL03.TBL") << reject;
        EXPECT_EQ(reject.value("count", -1L), one["tables"][2]["account"].value("not_reached", 0L));
      }
      EXPECT_EQ(notReachedLines, damaged ? 1 : 0);
    }
  }
}

}  // namespace
}  // namespace wl::cli
