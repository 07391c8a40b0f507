// FastWalk against LiteralWalk: the same sink calls with the same buffers, on many small random
// sets of old files built to catch every way the two could part.

#include "conversion/fast_walk.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "conversion/record_account.h"
#include "conversion/walk.h"
#include "legacy/gateway.h"
#include "platform/btrieve/btrcall.h"
#include "platform/btrieve/bytes.h"
#include "platform/btrieve/status.h"
#include "tests/conversion/literal_walk.h"
#include "tools/btrieve-fixture/btrieve_fixture.h"

namespace wl::conversion {
namespace {

namespace fx = btrieve::fixture;
using legacy::Gateway;

// Counts the reads each walk makes, per file (told apart by the record length asked for).
std::array<long, 4> gNextReads{};
std::int16_t CountingEntry(std::int16_t op, void* block, void* data, std::int16_t* length,
                           void* key, std::int16_t keyLength, std::int16_t keyNumber) {
  if (op == btrieve::kOpGetNext) {
    switch (*length) {
      case 158:
      case 159:  // the fast walk asks for one byte more when it reads a file whole
        ++gNextReads[2];
        break;
      case 102:
      case 103:
        ++gNextReads[3];
        break;
      default:
        break;
    }
  }
  return btrieve::BTRCALL(op, block, data, length, key, keyLength, keyNumber);
}

// The run's status words of the four old files.
std::string StatusWords(const ConversionRun& run) {
  return fmt::format("{} {} {} {}", run.At(Table::kVehicle).readStatus,
                     run.At(Table::kMaintenance).readStatus, run.At(Table::kParts).readStatus,
                     run.At(Table::kImages).readStatus);
}

// Records every sink call with the four record buffers and the status words as they stand,
// numbers blank events as WriteMaintenanceRow does, and asks to stop after a given call.
class RecordingSink : public RowSink {
 public:
  RecordingSink(Gateway& gateway, ConversionRun& run, int stopAfter)
      : g_(gateway), run_(run), stopAfter_(stopAfter) {}

  void OfferRecord(Table table, RecordAddress address) override {
    calls.push_back(fmt::format("offer {} {}", static_cast<int>(table), address));
    account.Offer(table, address,
                  table == Table::kVehicle ? g_.VehicleRecord().VehicleKey() : std::string_view());
    offered_ = table;
    lastAddress_ = address;
  }
  void WriteVehicleRow() override { Record('V'); }
  void WriteMaintenanceRow() override {
    ++maintenanceCount_;
    if (g_.MaintenanceRecord().EventNumber().find_first_not_of(' ') == std::string_view::npos) {
      g_.MaintenanceRecord().SetEventNumber(fmt::format("{:07d}", maintenanceCount_));
      account.EventNumbered(lastAddress_, maintenanceCount_);
    }
    Record('M');
  }
  void WritePartRow() override { Record('P'); }
  void WriteImageRow() override { Record('I'); }
  bool StopRequested() override {
    return stopAfter_ > 0 && static_cast<int>(calls.size()) >= stopAfter_;
  }
  void ReadFailed(int fileIndex, std::int16_t operation, std::int16_t status) override {
    calls.push_back(fmt::format("failed {} {} {}", fileIndex, operation, status));
  }

  std::vector<std::string> calls;
  // Every third row is taken as refused, the rest as stored.
  RecordAccount account;

 private:
  void Record(char kind) {
    if (calls.size() % 3 != 0) account.RowStored(offered_);
    std::string s(1, kind);
    auto add = [&s](auto image) { s.append(image.data(), image.size()); };
    add(g_.VehicleRecord().Image());
    add(g_.MaintenanceRecord().Image());
    add(g_.PartRecord().Image());
    add(g_.ImageRecord().Image());
    s += "|" + StatusWords(run_);
    calls.push_back(std::move(s));
  }

  Gateway& g_;
  ConversionRun& run_;
  int stopAfter_;
  int maintenanceCount_ = 0;
  Table offered_ = Table::kVehicle;
  RecordAddress lastAddress_ = kNoAddress;
};

// Everything a walk leaves behind that a later read could see.
std::string FinalState(Gateway& g, const ConversionRun& run) {
  std::string s = StatusWords(run) + "|";
  for (const Table file : util::kTables) {
    auto image = g.RecordImage(file);
    s.append(reinterpret_cast<const char*>(image.data()), image.size());
    s += g.fileKeyBuffers()[util::TableIndex(file)].View();
  }
  // Where the engine stands in each file: what one more Get Next brings.
  for (const Table file : {Table::kMaintenance, Table::kParts, Table::kImages}) {
    std::int16_t status = g.Read(btrieve::kOpGetNext, file);
    auto image = g.RecordImage(file);
    s += fmt::format("|{}:", status);
    s.append(reinterpret_cast<const char*>(image.data()), image.size());
  }
  return s;
}

struct Shape {
  // Key 0 of the maintenance, part and image files, each drawn on its own: a maintenance
  // record reached by a 24-byte key can own parts whose longer key sorts them before the
  // search key.
  std::array<fx::KeySpec, 3> keys;
  std::uint16_t partLength = 158;
  std::uint16_t imageLength = 102;
  bool caseInsensitiveVehicles = false;
};

class Trial {
 public:
  explicit Trial(std::uint32_t seed) : random_(seed) {}

  std::string Pick(const std::vector<std::string>& pool) {
    return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random_)];
  }
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  // Vehicle keys that differ by case, by blanks in front, by a byte below a blank after the
  // text, and keys filled to their width.
  std::string Key() {
    return Pick({"V1", "v1", " V1", std::string("V1\x1f", 3), std::string("V1\x01Z", 4), "V1 Z",
                 "V2", "v2", "", "K-FULL-WIDTH-24-CHARS-AB", "k-full-width-24-chars-ab"});
  }
  std::string Date() {
    // A date that begins below a blank sorts before the blank-filled search key when key 0
    // runs on into EventDate.
    return Pick({"01/02/1999", "01/02/1999", "02/03/2000", "", "01/02/199", "1/2/1999",
                 std::string("\t1/02/1999", 10)});
  }
  std::string EventNumber(bool image) {
    if (image) return Pick({"", "E1", "  E1", "0000001", "0000002", "0000003", "0000004"});
    return Pick({"", "", "E1", "  E1", "0000002"});
  }

  static std::string Laid(std::size_t length,
                          std::initializer_list<std::pair<std::size_t, std::string>> fields) {
    std::string r(length, ' ');
    for (const auto& [offset, text] : fields)
      r.replace(offset, std::min(text.size(), length - offset), text.substr(0, length - offset));
    return r;
  }

  fx::KeySpec MakeKey() {
    fx::KeySpec key;
    fx::SegmentSpec segment{0, 24};
    switch (Below(6)) {
      case 0:
        segment.caseInsensitive = true;
        break;
      case 1: {
        segment.useAcs = true;  // folds lower case onto upper case, like a case-blind ACS
        break;
      }
      case 2:
        segment.length = 34;  // VehicleKey and EventDate together
        break;
      case 3:
        segment.descending = true;
        break;
      default:
        break;
    }
    key.segments.push_back(segment);
    key.duplicates = true;
    return key;
  }

  Shape MakeShape() {
    Shape shape;
    for (fx::KeySpec& key : shape.keys)
      key = MakeKey();
    if (Below(12) == 0) shape.partLength = Below(2) ? 150 : 170;
    if (Below(12) == 0) shape.imageLength = 90;
    shape.caseInsensitiveVehicles = Below(4) == 0;
    return shape;
  }

  fx::FileSpec Spec(const Shape& shape, int file, std::uint16_t length) {
    const bool vehicles = file == 0;
    fx::FileSpec spec;
    // Small pages, so even small files have several levels; a vehicle needs a larger one.
    spec.pageSize = vehicles ? 4096 : 512;
    spec.recordLength = length;
    if (vehicles) {
      fx::KeySpec key;
      key.segments.push_back({52, 24});
      key.segments[0].caseInsensitive = shape.caseInsensitiveVehicles;
      key.duplicates = true;
      spec.keys.push_back(key);
    } else {
      spec.keys.push_back(shape.keys[static_cast<std::size_t>(file - 1)]);
    }
    if (!vehicles && spec.keys[0].segments[0].useAcs) {
      fx::AcsSpec acs;
      acs.name = "UPPER";
      for (int i = 0; i < 256; ++i)
        acs.table[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);
      spec.acs = acs;
    }
    return spec;
  }

  // Writes the four files into `dir`.
  void Write(const std::string& dir, int scale) {
    Shape shape = MakeShape();
    std::vector<std::string> vehicles, maintenance, parts, images;
    int serial = 0;
    auto tag = [&serial] { return fmt::format("#{}", ++serial); };
    for (int i = Below(4 + scale); i > 0; --i)
      vehicles.push_back(Laid(2069, {{52, Key()}, {100, tag()}}));
    for (int i = Below(6 + 3 * scale); i > 0; --i)
      maintenance.push_back(
          Laid(395, {{0, Key()}, {24, Date()}, {106, EventNumber(false)}, {140, tag()}}));
    for (int i = Below(8 + 8 * scale); i > 0; --i)
      parts.push_back(Laid(shape.partLength, {{0, Key()}, {24, Date()}, {120, tag()}}));
    for (int i = Below(6 + 4 * scale); i > 0; --i)
      images.push_back(Laid(shape.imageLength,
                            {{0, Key()}, {24, Date()}, {34, EventNumber(true)}, {62, tag()}}));

    fx::WriteOptions order{static_cast<fx::PhysicalOrder>(Below(3)), 7};
    const std::pair<const char*, std::pair<std::uint16_t, const std::vector<std::string>*>>
        files[] = {{"WL01.TBL", {2069, &vehicles}},
                   {"WL02.TBL", {395, &maintenance}},
                   {"WL03.TBL", {shape.partLength, &parts}},
                   {"WL04.TBL", {shape.imageLength, &images}}};
    // One set in three has a damaged file, so both walks meet reads that fail.
    const int damaged = Below(12);
    for (int i = 0; i < 4; ++i) {
      const auto& [name, file] = files[i];
      const fx::FileSpec spec = Spec(shape, i, file.first);
      std::vector<std::uint8_t> bytes;
      auto status = fx::BuildFixture(spec, *file.second, order, &bytes);
      ASSERT_TRUE(status.ok) << status.message;
      if (i == damaged) {
        // Half the time a data page is lost instead: its records cannot be read, while a
        // search for a key past them still lands.
        const bool pageLost = Below(2) == 0 && ZeroDataPage(bytes, spec.pageSize, Below(1 << 16));
        if (!pageLost) Damage(bytes, spec.pageSize);
      }
      std::ofstream out(dir + "/" + name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
      ASSERT_TRUE(out.good());
    }
  }

  // Zeroes the `pick`-th data page (modulo their number; bit 15 of the word at +4 marks one).
  // False when the file has none.
  static bool ZeroDataPage(std::vector<std::uint8_t>& bytes, std::size_t pageSize, int pick) {
    std::vector<std::size_t> pages;
    for (std::size_t page = 1; (page + 1) * pageSize <= bytes.size(); ++page) {
      if (bytes[page * pageSize + 5] & 0x80) pages.push_back(page);
    }
    if (pages.empty()) return false;
    const std::size_t page = pages[static_cast<std::size_t>(pick) % pages.size()];
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(page * pageSize), pageSize, 0);
    return true;
  }

  // Key 0's root (the first word of its descriptor at 0x110) and the first word of a page
  // reference below it (its leftmost child, +0x0C) are page numbers. A leftmost child that
  // names itself makes a loop that only walks through the left of the tree meet, so a search
  // further right still succeeds; without one, the root is set to the header page.
  static void Damage(std::vector<std::uint8_t>& bytes, std::size_t pageSize) {
    const std::uint32_t root = btrieve::ReadSwapped32(bytes.data() + 0x110);
    const std::size_t rootAt = std::size_t{root} * pageSize;
    const std::uint32_t child = rootAt + 0x10 <= bytes.size()
                                    ? btrieve::ReadSwapped32(bytes.data() + rootAt + 0x0C)
                                    : 0xFFFFFFFFu;
    const std::size_t childAt = std::size_t{child} * pageSize;
    if (child != 0xFFFFFFFFu && childAt + 0x10 <= bytes.size()) {
      btrieve::WriteSwapped32(bytes.data() + childAt + 0x0C, child);
    } else {
      btrieve::WriteSwapped32(bytes.data() + 0x110, 0);
    }
  }

 private:
  std::mt19937 random_;
};

class FastWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/wl-fastwalk-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  static void Open(Gateway& g, const std::string& dir) {
    for (const Table file : util::kTables) {
      ASSERT_EQ(g.Open(file, fmt::format("{}/WL0{}.TBL", dir, util::TableIndex(file) + 1),
                       legacy::kOpenNormal),
                0);
    }
  }

  struct Outcome {
    bool finished;
    std::vector<std::string> calls;
    std::string final;
    // Every table's old records, then its five outcomes.
    std::vector<std::int64_t> account;
  };

  static Outcome Run(Walk walk, Gateway& g, int stopAfter) {
    for (const Table file : util::kTables) {
      auto image = g.RecordImage(file);
      std::fill(image.begin(), image.end(), std::byte{0});
      g.SetFileKey(file, std::string(legacy::kKeyLength, '\0'));
    }
    ConversionRun run;
    RecordingSink sink(g, run, stopAfter);
    g.ResetKeyNumber();
    Outcome outcome;
    outcome.finished = walk(g, run, sink);
    outcome.calls = std::move(sink.calls);
    outcome.final = FinalState(g, run);
    // The account reads the files again; those reads are not the walk's.
    const std::array<long, 4> reads = gNextReads;
    sink.account.Close({g, host::CodePage::Windows1252(), nullptr, !outcome.finished, nullptr},
                       run);
    gNextReads = reads;
    for (const TableRun& table : run.tables) {
      const RecordOutcomes& a = table.account;
      outcome.account.insert(outcome.account.end(), {table.oldRecords, a.stored, a.refused,
                                                     a.unmatched, a.notReached, a.notConverted});
      EXPECT_EQ(a.Sum(), table.oldRecords);
    }
    return outcome;
  }

  static void ExpectSame(const Outcome& literal, const Outcome& fast, const std::string& what) {
    EXPECT_EQ(literal.finished, fast.finished) << what;
    ASSERT_EQ(literal.calls.size(), fast.calls.size()) << what;
    for (std::size_t i = 0; i < literal.calls.size(); ++i)
      ASSERT_EQ(literal.calls[i], fast.calls[i]) << what << ", call " << i;
    EXPECT_EQ(literal.final, fast.final) << what << ", after the walk";
    EXPECT_EQ(literal.account, fast.account) << what << ", the account";
  }

  // The Test's reading of every file; when `keep`, asked to keep what FastWalk reads whole.
  static void TestWalks(Gateway& g, bool keep) {
    if (keep) KeepWalksForFastWalk(g);
    for (const Table file : util::kTables)
      g.WalkWhole(file);
  }

  std::string root_;
  Gateway literal_;
  Gateway fast_;
  Gateway tested_;
  Gateway kept_;
};

TEST_F(FastWalkTest, MakesTheLiteralWalksCallsOnManyRandomSets) {
  int setsWithFailedReads = 0;
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    const std::string dir = fmt::format("{}/{}", root_, seed);
    std::filesystem::create_directory(dir);
    Trial trial(seed);
    trial.Write(dir, 1 + static_cast<int>(seed % 4));
    if (HasFatalFailure()) return;
    Open(literal_, dir);
    Open(fast_, dir);
    Open(tested_, dir);
    Open(kept_, dir);
    if (HasFatalFailure()) return;

    const Outcome literal = Run(&LiteralWalk, literal_, 0);
    ExpectSame(literal, Run(&FastWalk, fast_, 0), fmt::format("seed {}", seed));
    // After the Test, taking what its walks kept instead of reading the files again changes
    // nothing.
    TestWalks(tested_, false);
    TestWalks(kept_, true);
    ExpectSame(Run(&LiteralWalk, tested_, 0), Run(&FastWalk, kept_, 0),
               fmt::format("seed {}, after the Test, walks kept", seed));
    setsWithFailedReads +=
        std::any_of(literal.calls.begin(), literal.calls.end(),
                    [](const std::string& c) { return c.starts_with("failed"); });
    // Stopped part way, the engine and the buffers must stand where the literal walk left them.
    if (!literal.calls.empty()) {
      const int stopAfter = 1 + trial.Below(static_cast<int>(literal.calls.size()));
      ExpectSame(Run(&LiteralWalk, literal_, stopAfter), Run(&FastWalk, fast_, stopAfter),
                 fmt::format("seed {}, stopped after {} calls", seed, stopAfter));
    }
    if (HasFailure()) return;
  }
  // The damaged files were met, not just written.
  EXPECT_GT(setsWithFailedReads, 40);
}

TEST_F(FastWalkTest, ReadsEachScannedFileOnceInsteadOfOncePerEvent) {
  // 30 vehicles with 10 events each, each event with 2 parts and a picture.
  std::vector<std::string> vehicles, maintenance, parts, images;
  for (int v = 0; v < 30; ++v) {
    const std::string key = fmt::format("VEH{:03d}", v);
    vehicles.push_back(Trial::Laid(2069, {{52, key}}));
    for (int e = 0; e < 10; ++e) {
      const std::string date = fmt::format("01/{:02d}/1999", e + 1);
      const std::string number = fmt::format("E{}", e);
      maintenance.push_back(Trial::Laid(395, {{0, key}, {24, date}, {106, number}}));
      parts.push_back(Trial::Laid(158, {{0, key}, {24, date}, {120, "a"}}));
      parts.push_back(Trial::Laid(158, {{0, key}, {24, date}, {120, "b"}}));
      images.push_back(Trial::Laid(102, {{0, key}, {24, date}, {34, number}}));
    }
  }
  const std::pair<const char*, std::pair<std::uint16_t, const std::vector<std::string>*>> files[] =
      {{"WL01.TBL", {2069, &vehicles}},
       {"WL02.TBL", {395, &maintenance}},
       {"WL03.TBL", {158, &parts}},
       {"WL04.TBL", {102, &images}}};
  for (const auto& [name, file] : files) {
    fx::FileSpec spec;
    spec.recordLength = file.first;
    spec.keys.push_back({});
    spec.keys[0].segments.push_back({static_cast<std::uint16_t>(file.first == 2069 ? 52 : 0), 24});
    spec.keys[0].duplicates = true;
    ASSERT_TRUE(fx::WriteFixture(root_ + "/" + name, spec, *file.second).ok);
  }
  literal_.BindEntryPoint(&CountingEntry);
  fast_.BindEntryPoint(&CountingEntry);
  Open(literal_, root_);
  Open(fast_, root_);

  gNextReads = {};
  const Outcome literal = Run(&LiteralWalk, literal_, 0);
  const std::array<long, 4> literalReads = gNextReads;
  gNextReads = {};
  const Outcome fast = Run(&FastWalk, fast_, 0);
  ExpectSame(literal, fast, "counted");

  EXPECT_EQ(std::count_if(fast.calls.begin(), fast.calls.end(),
                          [](const std::string& c) { return c[0] == 'P'; }),
            600);
  // The literal walk rereads the tail of the part file for each of the 300 events; the fast
  // walk reads the file once, the tail of the last vehicle again at the end, and one more
  // Get Next for FinalState.
  EXPECT_GT(literalReads[2], 300 * 30);
  EXPECT_LE(gNextReads[2], 600 + 20 + 1);
  EXPECT_LE(gNextReads[3], 300 + 10 + 1);

  // After a Test that kept its walks, neither file is read whole again: only the tails.
  Gateway tested;
  Gateway kept;
  kept.BindEntryPoint(&CountingEntry);
  Open(tested, root_);
  Open(kept, root_);
  TestWalks(tested, false);
  TestWalks(kept, true);
  const Outcome literalTested = Run(&LiteralWalk, tested, 0);
  gNextReads = {};
  ExpectSame(literalTested, Run(&FastWalk, kept, 0), "counted, walks kept");
  EXPECT_LE(gNextReads[2], 20 + 1);
  EXPECT_LE(gNextReads[3], 10 + 1);

  // A data page of the part file lost: reading in key order stops there, while the searches
  // of the vehicles past it land. Those runs are read once each, not once per event.
  std::vector<std::uint8_t> bytes;
  fx::FileSpec spec;
  spec.recordLength = 158;
  spec.keys.push_back({});
  spec.keys[0].segments.push_back({0, 24});
  spec.keys[0].duplicates = true;
  ASSERT_TRUE(fx::BuildFixture(spec, parts, {}, &bytes).ok);
  const std::size_t pageSize = bytes[8] | std::size_t{bytes[9]} << 8;
  ASSERT_TRUE(Trial::ZeroDataPage(bytes, pageSize, 3));
  {
    std::ofstream out(root_ + "/WL03.TBL", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  Gateway literalAgain, fastAgain;
  literalAgain.BindEntryPoint(&CountingEntry);
  fastAgain.BindEntryPoint(&CountingEntry);
  Open(literalAgain, root_);
  Open(fastAgain, root_);
  gNextReads = {};
  const Outcome damagedLiteral = Run(&LiteralWalk, literalAgain, 0);
  const long damagedLiteralReads = gNextReads[2];
  gNextReads = {};
  const Outcome damagedFast = Run(&FastWalk, fastAgain, 0);
  ExpectSame(damagedLiteral, damagedFast, "a lost data page");
  const auto partRows = std::count_if(damagedFast.calls.begin(), damagedFast.calls.end(),
                                      [](const std::string& c) { return c[0] == 'P'; });
  EXPECT_LT(partRows, 600);
  EXPECT_GT(partRows, 300);
  EXPECT_GT(damagedLiteralReads, 300 * 10);
  EXPECT_LE(gNextReads[2], 2 * 600 + 20 + 1);
}

TEST_F(FastWalkTest, AnUnreachableRecordManagerEndsTheWalkAsTheLiteralWalkDoes) {
  literal_.BindEntryPoint(nullptr);
  fast_.BindEntryPoint(nullptr);
  ExpectSame(Run(&LiteralWalk, literal_, 0), Run(&FastWalk, fast_, 0), "no record manager");
}

}  // namespace
}  // namespace wl::conversion
