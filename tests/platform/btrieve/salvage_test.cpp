// Salvage: a file whose key-0 index is destroyed still gives every record from its data pages,
// in the order the undamaged index gives them, through the same calls.

#include "platform/btrieve/salvage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "btrieve_test_support.h"
#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/bytes.h"
#include "platform/btrieve/file_layout.h"
#include "platform/btrieve/status.h"
#include "util/bytes.h"

namespace wl::btrieve {
namespace {

using fixture::FileFormat;
using fixture::FileSpec;
using fixture::KeySpec;
using fixture::PhysicalOrder;
using fixture::SegmentSpec;
using fixture::WriteOptions;
using testing::Caller;
using testing::PageOffset;
using testing::TempDir;
using util::ReadU32;
using util::WriteU16;

using Bytes = std::vector<std::uint8_t>;

// Fixed record length; key 0 reads bytes 0–23 as a string, key 1 reads bytes 24–27 as an integer,
// and the "#i" tag sits at the end.
constexpr std::uint16_t kLength = 40;
constexpr std::uint32_t kPage = 512;
// 296 records fill whole pages up to the last one, whose spare room is what the never-used-slot
// cases edit.
constexpr int kRecords = 296;  // the last data page keeps four slots unused
// Because 7 and 60 share no factor, (i * 7) % 60 repeats every 60 records. Over 296 records that
// gives 56 values with five records and 4 values with four.
constexpr int kValues = 60;

// Key 0: 60 values of five records each, linked duplicates, two index levels at 512-byte pages;
// key 1: a unique integer. Values come in a scattered order, so file order is not key order.
std::vector<std::string> Records(std::size_t variableTail = 0) {
  // Every record has a distinct key-1 integer and a distinct tail tag, so equal key-0 values can
  // still be told apart when walks are compared.
  std::vector<std::string> out;
  for (int i = 0; i < kRecords; ++i) {
    std::string record(kLength, ' ');
    // Writes a four-character value. For example, i = 9 gives 63 % 60 = 3, so the value is "K103".
    // The rest of the 24-byte key stays spaces.
    record.replace(0, 4, "K" + std::to_string(100 + (i * 7) % kValues));
    // Stores i little-endian in bytes 24–27, so key 1 is unique per record.
    for (int b = 0; b < 4; ++b)
      record[24 + b] = static_cast<char>((i >> (8 * b)) & 0xFF);
    // For example, i = 295 puts "#295" in bytes 36–39.
    std::string tag = "#" + std::to_string(i);
    record.replace(kLength - tag.size(), tag.size(), tag);
    // The variable part is variableTail + i % 7 bytes of one letter, so tail lengths differ from
    // record to record. With 300 they run from 300 to 306.
    if (variableTail > 0)
      record.append(variableTail + static_cast<std::size_t>(i % 7),
                    static_cast<char>('a' + i % 26));
    out.push_back(record);
  }
  return out;
}

// Both files use the same two keys. Only the variable-length flag changes between the fixed and
// variable builds.
FileSpec Spec(bool variable = false) {
  FileSpec spec;
  spec.pageSize = kPage;
  spec.recordLength = kLength;
  spec.variableLength = variable;
  spec.keys.push_back(KeySpec{{SegmentSpec{0, 24, KeyType::kString}}, true, false, false});
  spec.keys.push_back(KeySpec{{SegmentSpec{24, 4, KeyType::kInteger}}, false, false, false});
  return spec;
}

// The build failure is only an EXPECT, so on failure the caller receives whatever bytes
// BuildFixture left and goes on.
Bytes Build(const WriteOptions& options, bool variable = false) {
  Bytes bytes;
  fixture::FixtureStatus status =
      fixture::BuildFixture(Spec(variable), Records(variable ? 300 : 0), options, &bytes);
  EXPECT_TRUE(status.ok) << status.message;
  return bytes;
}

// The temporary ofstream is closed at the end of its full expression, so the file is complete on
// disk before the path is returned.
std::string Write(const TempDir& dir, const std::string& name, const Bytes& bytes) {
  std::string path = dir.File(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Judges the format from the first byte alone. Labels and the variable-page search use it.
bool IsV6(const Bytes& bytes) {
  return bytes[0] == 'F';
}

// Reads key 0's root reference by parsing the bytes. If the parse fails, the failure is recorded
// and kNoPointer comes back.
std::uint32_t RootOfKey0(const Bytes& bytes) {
  BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(bytes);
  EXPECT_EQ(opened.status, kStatusOk) << opened.reason;
  return opened.file ? opened.file->Facts().keys[0].root : kNoPointer;
}

// One way to destroy key 0's index, given the root page's reference.
struct Damage {
  const char* name;
  // Edits the bytes in place. Every damage below writes only into key 0's root page or its first
  // child.
  void (*apply)(Bytes& bytes, std::uint32_t root);
};

const Damage kDamages[] = {
    {"root page zeroed",
     [](Bytes& b, std::uint32_t root) {
       // Wipes the whole root page, which removes every path down the key-0 tree.
       std::memset(b.data() + PageOffset(b, root, kPage), 0, kPage);
     }},
    {"first child cut off",
     [](Bytes& b, std::uint32_t root) {
       // With the first-child link gone, the leftmost subtree can no longer be reached from the
       // root.
       WriteSwapped32(b.data() + PageOffset(b, root, kPage) + layout::kIndexFirstChild, kNoPointer);
     }},
    {"last child outside the file",
     [](Bytes& b, std::uint32_t root) {
       // Keeps the root reference's bits outside kPageNumberMask and swaps in a page number beyond
       // the end of these small fixtures.
       WriteSwapped32(b.data() + PageOffset(b, root, kPage) + layout::kIndexLastChild,
                      (root & ~layout::kPageNumberMask) | 0x00FFFFF0u);
     }},
    {"child looping back to the root",
     [](Bytes& b, std::uint32_t root) {
       // Follows the root to its first child, then aims that child's own first-child link back at
       // the root, which makes a cycle in the index.
       std::uint32_t child =
           ReadSwapped32(b.data() + PageOffset(b, root, kPage) + layout::kIndexFirstChild);
       WriteSwapped32(b.data() + PageOffset(b, child, kPage) + layout::kIndexFirstChild, root);
     }},
};

// A walk as the fast walk sees it: each record with the address Get Position names.
using Walk = std::vector<std::pair<std::string, std::int64_t>>;

// Walks from Get First through Get Next until the first status that is not OK, and hands that
// status back. End of file therefore means the walk finished normally; any other status means it
// failed partway.
Walk WalkWithPositions(Caller& caller, int key, std::int16_t* status) {
  Walk out;
  std::int16_t s = caller.Get(kOpGetFirst, key);
  while (s == kStatusOk) {
    out.emplace_back(std::string(caller.record.begin(), caller.record.end()), caller.Position());
    s = caller.Get(kOpGetNext, key);
  }
  *status = s;
  return out;
}

// The record count is the 32-bit value at offset 6 of the stat block, the same place samples_test
// reads it.
std::uint32_t StatCount(Caller& caller, std::int16_t* status) {
  std::vector<std::uint8_t> block;
  *status = caller.Stat(&block, 64);
  return ReadU32(block.data() + 6);
}

TEST(SalvageTest, ADestroyedKeyZeroIndexGivesTheUndamagedWalkRecordForRecord) {
  // Each entry pairs a file format with a physical record order, so salvage is checked where file
  // order does and does not match key order.
  const struct {
    FileFormat format;
    PhysicalOrder order;
  } layouts[] = {{FileFormat::kV5, PhysicalOrder::kInsertion},
                 {FileFormat::kV6, PhysicalOrder::kInsertion},
                 // The duplicate chains, not the file order, then give equal keys their order.
                 {FileFormat::kV5, PhysicalOrder::kShuffled},
                 {FileFormat::kV6, PhysicalOrder::kReversed}};
  for (const auto& layout : layouts) {
    // The reference walk and the damaged copies both come from one build, so their addresses line
    // up.
    const Bytes clean = Build({layout.order, 3, layout.format});
    TempDir dir;
    Caller reference;
    ASSERT_EQ(reference.Open(Write(dir, "CLEAN.DAT", clean)), kStatusOk);
    std::int16_t status = 0;
    // The reference must reach end of file with all 296 records. Otherwise the damaged walk has
    // nothing to be compared against.
    const Walk key0 = WalkWithPositions(reference, 0, &status);
    ASSERT_EQ(status, kStatusEndOfFile);
    ASSERT_EQ(key0.size(), static_cast<std::size_t>(kRecords));
    const Walk key1 = WalkWithPositions(reference, 1, &status);

    // Each damage starts from a fresh copy of the clean bytes, so the damages never combine.
    for (const Damage& damage : kDamages) {
      SCOPED_TRACE(std::string(damage.name) + (IsV6(clean) ? ", 6.x" : ", 5.x") + ", order " +
                   std::to_string(static_cast<int>(layout.order)));
      Bytes bytes = clean;
      // The root is read from the still-clean copy, because the argument is evaluated before apply
      // edits the bytes.
      damage.apply(bytes, RootOfKey0(bytes));
      // Each damage overwrites the same DAMAGED.DAT in this layout's directory.
      const std::string path = Write(dir, "DAMAGED.DAT", bytes);

      Caller caller;
      ASSERT_EQ(caller.Open(path), kStatusOk);
      // Opening normally first shows the damage matters: the walk either fails with a status other
      // than end of file, or ends short.
      Walk broken = WalkWithPositions(caller, 0, &status);
      EXPECT_TRUE(status != kStatusEndOfFile || broken.size() < key0.size())
          << "the damage should keep the index walk from reaching every record";

      // The same position block, opened again in salvage mode.
      ASSERT_EQ(caller.Open(path, kOpenSalvage), kStatusOk);
      // Records and Get Position addresses must both equal the undamaged walk, pair for pair and
      // in order.
      EXPECT_EQ(WalkWithPositions(caller, 0, &status), key0);
      EXPECT_EQ(status, kStatusEndOfFile);
      // Stat must report all 296 records from the salvaged data.
      EXPECT_EQ(StatCount(caller, &status), static_cast<std::uint32_t>(kRecords));
      EXPECT_EQ(status, kStatusOk);
      // Other keys still answer from their own index.
      EXPECT_EQ(WalkWithPositions(caller, 1, &status), key1);
      // Once key 0 holds the position, a Get Next on key 1 must be refused with
      // kStatusKeyNumberChanged.
      EXPECT_EQ(caller.Get(kOpGetFirst, 0), kStatusOk);
      EXPECT_EQ(caller.Get(kOpGetNext, 1), kStatusKeyNumberChanged);
    }
  }
}

TEST(SalvageTest, GreaterOrEqualLandsWhereTheUndamagedIndexLands) {
  for (FileFormat format : {FileFormat::kV5, FileFormat::kV6}) {
    // A shuffled file order means landing correctly depends on key order rather than on file
    // order.
    const Bytes clean = Build({PhysicalOrder::kShuffled, 9, format});
    Bytes bytes = clean;
    kDamages[0].apply(bytes, RootOfKey0(bytes));
    TempDir dir;
    Caller reference;
    Caller salvaged;
    ASSERT_EQ(reference.Open(Write(dir, "CLEAN.DAT", clean)), kStatusOk);
    ASSERT_EQ(salvaged.Open(Write(dir, "DAMAGED.DAT", bytes), kOpenSalvage), kStatusOk);
    // A fresh salvage open holds no current record, so Get Next has nothing to continue from and
    // the position reads -1.
    EXPECT_EQ(salvaged.Get(kOpGetNext, 0), kStatusInvalidPositioning);
    EXPECT_EQ(salvaged.Position(), -1);

    // In plain byte order, the blank and "K" probes fall before every stored value and "ZZZ" falls
    // after all of them.
    std::vector<std::string> probes = {"", "K", "ZZZ"};
    for (int v = 100; v < 100 + kValues; ++v) {
      probes.push_back("K" + std::to_string(v));
      // A '!' sorts above the padding space, so "K107!" lands after every "K107" record and at or
      // before "K108".
      probes.push_back("K" + std::to_string(v) + "!");  // just after the value
    }
    for (const std::string& probe : probes) {
      for (Caller* caller : {&reference, &salvaged}) {
        // Both key buffers are space-filled before the probe is copied in, so each probe is padded
        // the way stored values are.
        std::fill(caller->key.begin(), caller->key.end(), ' ');
        std::copy(probe.begin(), probe.end(), caller->key.begin());
      }
      // The undamaged index decides the expected status. The salvaged file must answer the same
      // way for every probe.
      std::int16_t expected = reference.Get(kOpGetGreaterOrEqual);
      ASSERT_EQ(salvaged.Get(kOpGetGreaterOrEqual), expected) << probe;
      if (expected != kStatusOk) continue;
      EXPECT_EQ(salvaged.record, reference.record) << probe;
      EXPECT_EQ(salvaged.key, reference.key) << probe;
      // Equal positions show both landed on the same stored record, not merely on an equal key
      // among duplicates.
      EXPECT_EQ(salvaged.Position(), reference.Position()) << probe;
      // A Get Next from the landing point must also agree, which checks that salvage continues in
      // key order from there.
      ASSERT_EQ(salvaged.Get(kOpGetNext), reference.Get(kOpGetNext)) << probe;
      EXPECT_EQ(salvaged.record, reference.record) << probe;
    }
  }
}

// The clean walk's records, which the salvage of the edited file must give, in that order.
std::vector<std::string> CleanWalk(const Bytes& clean) {
  TempDir dir;
  Caller caller;
  EXPECT_EQ(caller.Open(Write(dir, "CLEAN.DAT", clean)), kStatusOk);
  std::int16_t status = 0;
  // Only the records are kept; the walk's final status is not examined here.
  return testing::WalkKey(caller, 0, &status);
}

// Builds the SalvagedFile straight from the parsed bytes, without going through Caller, and reads
// it place by place from 0 to Size() - 1. If parsing fails, the result is empty and *counts is
// left as it was.
std::vector<std::string> Salvage(const Bytes& bytes, SalvageCounts* counts) {
  BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(bytes);
  EXPECT_EQ(opened.status, kStatusOk) << opened.reason;
  if (!opened.file) return {};
  SalvagedFile salvaged(*opened.file);
  *counts = salvaged.Counts();
  std::vector<std::string> out;
  std::vector<std::uint8_t> record;
  for (std::size_t place = 0; place < salvaged.Size(); ++place) {
    salvaged.ReadRecord(place, &record);
    out.emplace_back(record.begin(), record.end());
  }
  return out;
}

TEST(SalvageTest, FreeAndNeverUsedSlotsAreNoRecords) {
  // Deleted records scattered over the data pages (the file order is shuffled).
  const std::vector<std::uint32_t> deleted = {0, 7, 8, 150, 294, 295};
  const struct {
    const char* what;
    FileFormat format;
    void (*edit)(Bytes& bytes);
    // Whether salvage must report the free-slot chain as broken for this edit.
    bool chainBroken;
  } cases[] = {
      {"5.x", FileFormat::kV5, [](Bytes&) {}, false},
      {"6.x", FileFormat::kV6, [](Bytes&) {}, false},
      {"5.x, free-slot chain leading into a slot's middle", FileFormat::kV5,
       [](Bytes& b) {
         // Follows the header's chain head to the first free slot, then reads that slot's link to
         // find the second.
         std::uint32_t head = ReadSwapped32(b.data() + layout::kFcrFreeSlotHead);
         std::uint32_t second = ReadSwapped32(b.data() + head);
         // The second slot's link now points 3 bytes into the second slot itself rather than at
         // the start of any slot.
         WriteSwapped32(b.data() + second, second + 3);
       },
       true},
      {"5.x, free-slot chain in a circle", FileFormat::kV5,
       [](Bytes& b) {
         std::uint32_t head = ReadSwapped32(b.data() + layout::kFcrFreeSlotHead);
         // The second free slot's link now leads back to the head, so the chain becomes a circle
         // of two.
         WriteSwapped32(b.data() + ReadSwapped32(b.data() + head), head);
       },
       true},
      {"5.x, never-used slots holding old bytes", FileFormat::kV5,
       [](Bytes& b) {
         std::uint32_t last = ReadSwapped32(b.data() + layout::kFcrLastDataPage);
         // The free byte count of the last data page measures the unused tail at the end of that
         // page.
         std::uint16_t unused = util::ReadU16(b.data() + layout::kFcrLastPageFree);
         // At least two whole slots of kLength + 8 bytes must be unused. With fewer, the fill
         // below would test little.
         ASSERT_GT(unused, 2 * (kLength + 8)) << "the fixture should leave slots unused";
         // Fills the unused tail of the last page with a nonzero byte, so never-used slots look
         // like they hold data.
         std::memset(b.data() + std::size_t{last + 1} * kPage - unused, 0x55, unused);
       },
       false},
      {"5.x, last page's free byte count unusable", FileFormat::kV5,
       [](Bytes& b) { WriteU16(b.data() + layout::kFcrLastPageFree, 0xFFFF); }, false},
  };
  for (const auto& c : cases) {
    WriteOptions options{PhysicalOrder::kShuffled, 4, c.format};
    options.deleted = deleted;
    const Bytes clean = Build(options);
    const std::vector<std::string> expected = CleanWalk(clean);
    // 296 records minus 6 deleted leaves 290 expected.
    ASSERT_EQ(expected.size(), kRecords - deleted.size());
    Bytes bytes = clean;
    c.edit(bytes);
    // The edit runs before the root is zeroed, so the edits read header fields that are still
    // intact.
    kDamages[0].apply(bytes, RootOfKey0(bytes));
    SalvageCounts counts;
    EXPECT_EQ(Salvage(bytes, &counts), expected) << c.what;
    // The header's claimed count still equals the live records, because none of the edits touch
    // it.
    EXPECT_EQ(counts.claimedRecords, expected.size()) << c.what;
    EXPECT_EQ(counts.salvagedRecords, expected.size()) << c.what;
    EXPECT_EQ(counts.damagedRecords, 0u) << c.what;
    EXPECT_EQ(counts.freeChainBroken, c.chainBroken) << c.what;
  }
}

// The slots of the data pages whose 6.x usage prefix is 0 (deleted or never used), as offsets
// in the bytes.
std::vector<std::size_t> ZeroPrefixSlots(const Bytes& bytes) {
  std::vector<std::size_t> out;
  BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(bytes);
  EXPECT_EQ(opened.status, kStatusOk);
  // physicalRecordLength is the slot stride. It is read from the file rather than recomputed,
  // because the formats differ.
  const std::uint32_t physlen = opened.file->Facts().physicalRecordLength;
  // Page 0 is skipped, and only pages that DataPage accepts are scanned.
  for (std::uint32_t page = 1; page < opened.file->Facts().pageCount; ++page) {
    if (opened.file->DataPage(page) == nullptr) continue;
    const std::size_t start = PageOffset(bytes, page, kPage);
    for (std::uint32_t s = 0; s < opened.file->SlotsPerPage(); ++s) {
      // The slot offset is the page start, plus the data page header, plus s whole slots.
      const std::size_t slot = start + layout::kDataPageHeader + std::size_t{s} * physlen;
      if (util::ReadU16(bytes.data() + slot) == 0) out.push_back(slot);
    }
  }
  return out;
}

// The slots of the 5.x free-slot chain, as addresses (offsets in the bytes).
std::vector<std::uint32_t> FreeChain(const Bytes& bytes) {
  std::vector<std::uint32_t> out;
  // Follows each slot's first word to the next link until kNoPointer. The 1000-entry cap ends a
  // circular chain.
  for (std::uint32_t at = ReadSwapped32(bytes.data() + layout::kFcrFreeSlotHead);
       at != kNoPointer && out.size() < 1000; at = ReadSwapped32(bytes.data() + at))
    out.push_back(at);
  return out;
}

TEST(SalvageTest, SlotsOfNothingButZerosAreFreeWhateverTheWordsThatShouldSaySo) {
  const std::vector<std::uint32_t> deleted = {0, 7, 8, 150, 294, 295};
  const struct {
    const char* what;
    FileFormat format;
    // Edits the clean file; answers how many slots salvage must leave out by their bytes.
    std::uint64_t (*edit)(Bytes& bytes);
  } cases[] = {
      {"5.x, sound", FileFormat::kV5, [](Bytes&) -> std::uint64_t { return 0; }},
      {"6.x, sound", FileFormat::kV6, [](Bytes&) -> std::uint64_t { return 0; }},
      {"5.x, free-slot chain saying none", FileFormat::kV5,
       [](Bytes& b) -> std::uint64_t {
         // Blanking the chain head hides every free slot from the chain, so salvage must recognise
         // each one from its bytes. The chain length is how many that is.
         const std::size_t count = FreeChain(b).size();
         WriteSwapped32(b.data() + layout::kFcrFreeSlotHead, kNoPointer);
         return count;
       }},
      // Deleted slots with a second word after the pointer: taken for free only because the
      // header counts fewer records than the slots that look used.
      {"5.x, chain saying none, slots with a word after the pointer", FileFormat::kV5,
       [](Bytes& b) -> std::uint64_t {
         const std::vector<std::uint32_t> chain = FreeChain(b);
         for (std::uint32_t at : chain)
           WriteSwapped32(b.data() + at + 4, 0x00010002u);
         WriteSwapped32(b.data() + layout::kFcrFreeSlotHead, kNoPointer);
         return chain.size();
       }},
      // A free byte count that fits the page but says every slot of it is used.
      {"5.x, last page's free byte count damaged", FileFormat::kV5,
       [](Bytes& b) -> std::uint64_t {
         const std::uint32_t room = kPage - layout::kDataPageHeader;
         const std::uint32_t physlen = kLength + 8;
         const std::uint16_t unused = util::ReadU16(b.data() + layout::kFcrLastPageFree);
         // room % physlen is the leftover that can never hold a slot, so this count says every
         // slot on the last page is used. For example, if unused was that leftover plus 4 × 48,
         // the function returns 4.
         WriteU16(b.data() + layout::kFcrLastPageFree, room % physlen);
         return (unused - room % physlen) / physlen;
       }},
      {"6.x, usage prefix of free slots damaged", FileFormat::kV6,
       [](Bytes& b) -> std::uint64_t {
         // Every slot whose usage prefix is zero gets prefix 1, so only the slot's remaining bytes
         // show it is free.
         const std::vector<std::size_t> free = ZeroPrefixSlots(b);
         for (std::size_t slot : free)
           WriteU16(b.data() + slot, 0x0001);
         return free.size();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteOptions options{PhysicalOrder::kShuffled, 4, c.format};
    options.deleted = deleted;
    const Bytes clean = Build(options);
    const std::vector<std::string> expected = CleanWalk(clean);
    ASSERT_EQ(expected.size(), kRecords - deleted.size());
    Bytes bytes = clean;
    // judged is the number of slots the edit made look used or unlisted. Salvage must skip exactly
    // that many by their contents.
    const std::uint64_t judged = c.edit(bytes);
    kDamages[0].apply(bytes, RootOfKey0(bytes));
    SalvageCounts counts;
    EXPECT_EQ(Salvage(bytes, &counts), expected);
    EXPECT_EQ(counts.salvagedRecords, expected.size());
    EXPECT_EQ(counts.freeSlotsSkipped, judged);
    // None of these edits corrupts a chain link, so the chain is never reported broken, even when
    // its head is blank.
    EXPECT_FALSE(counts.freeChainBroken);
  }
}

TEST(SalvageTest, AnUnsoundDataPageIsSkippedAndCounted) {
  for (FileFormat format : {FileFormat::kV5, FileFormat::kV6}) {
    // Insertion order with one data page's worth of slots lost means the lost records are exactly
    // the first SlotsPerPage records built.
    const Bytes clean = Build({PhysicalOrder::kInsertion, 1, format});
    Bytes bytes = clean;
    // The first data page: its own reference no longer names it.
    BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(clean);
    ASSERT_EQ(opened.status, kStatusOk);
    // Scans up from page 1 for the first page that DataPage accepts.
    std::uint32_t page = 1;
    while (opened.file->DataPage(page) == nullptr)
      ++page;
    const std::uint32_t lost = opened.file->SlotsPerPage();
    // Flips one bit in the page's own reference word, so the page no longer matches its number.
    bytes[PageOffset(bytes, page, kPage) + 2] ^= 0x40;
    kDamages[0].apply(bytes, RootOfKey0(bytes));

    SalvageCounts counts;
    std::vector<std::string> salvaged = Salvage(bytes, &counts);
    // claimedRecords comes from the header, which still counts the lost page's records.
    EXPECT_EQ(counts.claimedRecords, static_cast<std::uint32_t>(kRecords));
    EXPECT_EQ(counts.salvagedRecords, kRecords - lost);
    // 5.x cannot tell the zeroed index root from a lost data page; 6.x can.
    EXPECT_EQ(counts.damagedPages, format == FileFormat::kV5 ? 2u : 1u);
    // What is left is the clean walk without the lost page's records (the first ones placed).
    std::vector<std::string> expected = CleanWalk(clean);
    std::vector<std::string> records = Records();
    // Records are unique by their tags, so removing the first lost built records drops exactly the
    // lost page's records from the clean walk.
    std::erase_if(expected, [&](const std::string& r) {
      return std::find(records.begin(), records.begin() + lost, r) != records.begin() + lost;
    });
    EXPECT_EQ(salvaged, expected);

    TempDir dir;
    Caller caller;
    ASSERT_EQ(caller.Open(Write(dir, "DAMAGED.DAT", bytes), kOpenSalvage), kStatusOk);
    std::int16_t status = 0;
    // Through Caller, Stat reports the salvaged count rather than the header's count.
    EXPECT_EQ(StatCount(caller, &status), kRecords - lost);
    EXPECT_EQ(status, kStatusOk);
    SalvageCounts through;
    // A salvage-mode open keeps its counts in the position block, and SalvageCountsOf reads them
    // back from there.
    EXPECT_TRUE(SalvageCountsOf(caller.position.data(), &through));
    EXPECT_EQ(through.salvagedRecords, counts.salvagedRecords);
    Caller normal;
    ASSERT_EQ(normal.Open(Write(dir, "CLEAN.DAT", clean)), kStatusOk);
    // A normal open's position block holds no salvage counts.
    EXPECT_FALSE(SalvageCountsOf(normal.position.data(), &through));
  }
}

TEST(SalvageTest, ARecordWhoseVariablePartIsLostKeepsItsFixedPartAndIsCounted) {
  for (FileFormat format : {FileFormat::kV5, FileFormat::kV6}) {
    // The variable build gives every record a variable part beyond its 40 fixed bytes.
    const Bytes clean = Build({PhysicalOrder::kInsertion, 1, format}, true);
    const std::vector<std::string> full = CleanWalk(clean);
    ASSERT_EQ(full.size(), static_cast<std::size_t>(kRecords));
    // Zero the first variable page: its fragments are gone, the fixed parts are not.
    BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(clean);
    ASSERT_EQ(opened.status, kStatusOk);
    Bytes bytes = clean;
    std::size_t variablePage = 0;
    // Scans from page 1 and stops at the first page that looks variable under the tests for its
    // format.
    for (std::size_t at = kPage; at < bytes.size() && variablePage == 0; at += kPage) {
      // The page's first word, read byte-swapped, is its own reference.
      std::uint32_t own = ReadSwapped32(bytes.data() + at);
      // In 6.x, the top byte of that word carries the page type.
      bool v6Variable = IsV6(bytes) && (own >> 24) == layout::kPageTypeVariable;
      // A 5.x page counts only if it names itself, has the data bit clear, holds fragments, and
      // lies beyond page 2.
      bool v5Variable = !IsV6(bytes) && own == at / kPage &&
                        !(util::ReadU16(bytes.data() + at + 4) & layout::kPageDataBit) &&
                        util::ReadU16(bytes.data() + at + layout::kVariableFragmentCount) > 0 &&
                        at / kPage > 2;
      if (v6Variable || v5Variable) variablePage = at;
    }
    ASSERT_NE(variablePage, 0u);
    // Zeroing the page wipes its fragments but leaves every record's fixed part on the data pages.
    std::memset(bytes.data() + variablePage, 0, kPage);
    kDamages[0].apply(bytes, RootOfKey0(bytes));

    SalvageCounts counts;
    std::vector<std::string> salvaged = Salvage(bytes, &counts);
    // No record is dropped; a record that lost its variable part is cut short instead.
    ASSERT_EQ(salvaged.size(), full.size());
    std::size_t cut = 0;
    // Each record that differs must be exactly its first kLength bytes, that is, the fixed part
    // with no tail.
    for (std::size_t i = 0; i < full.size(); ++i) {
      if (salvaged[i] == full[i]) continue;
      EXPECT_EQ(salvaged[i], full[i].substr(0, kLength)) << i;
      ++cut;
    }
    EXPECT_GT(cut, 0u);
    // damagedRecords counts exactly the records that were cut, while salvagedRecords still counts
    // all of them.
    EXPECT_EQ(counts.damagedRecords, cut);
    EXPECT_EQ(counts.salvagedRecords, full.size());

    // Through the entry point each such record is answered with its fixed part, status 0.
    TempDir dir;
    Caller caller;
    ASSERT_EQ(caller.Open(Write(dir, "DAMAGED.DAT", bytes), kOpenSalvage), kStatusOk);
    std::int16_t status = 0;
    // Through Caller, the salvage walk gives the same cut records and ends at end of file.
    EXPECT_EQ(testing::WalkKey(caller, 0, &status), salvaged);
    EXPECT_EQ(status, kStatusEndOfFile);

    // The index walk of key 1 stops at the first such record, naming the page whose pointer
    // leads to the lost variable page.
    ASSERT_EQ(caller.Open(Write(dir, "DAMAGED.DAT", bytes)), kStatusOk);
    testing::WalkKey(caller, 1, &status);
    EXPECT_EQ(status, kStatusIoError);
    DamageFacts facts;
    // DamageFactsOf reads the pages named by the failure back out of the position block.
    ASSERT_TRUE(DamageFactsOf(caller.position.data(), &facts));
    ASSERT_EQ(facts.pages.size(), 1u);
    // rfind(…, 0) == 0 is a prefix test: the reason must begin with the named page and the pointer
    // message.
    EXPECT_EQ(facts.lastReason.rfind("page " + std::to_string(facts.pages[0]) +
                                         ": a record's variable part points to page ",
                                     0),
              0u)
        << facts.lastReason;
    // Checked against the clean file, so the named page is a data page there and not the zeroed
    // variable page.
    EXPECT_NE(opened.file->DataPage(facts.pages[0]), nullptr) << "a data page holds the pointer";
  }
}

TEST(SalvageTest, EqualKeysFallBackToFileOrderOnlyWhereTheirChainIsBroken) {
  // A fixed build makes the first value's five records come out of address order, which the check
  // below confirms.
  const Bytes clean = Build({PhysicalOrder::kShuffled, 11, FileFormat::kV5});
  TempDir dir;
  Caller reference;
  ASSERT_EQ(reference.Open(Write(dir, "CLEAN.DAT", clean)), kStatusOk);
  std::int16_t status = 0;
  Walk expected = WalkWithPositions(reference, 0, &status);
  ASSERT_EQ(expected.size(), static_cast<std::size_t>(kRecords));
  // Break the middle record's back pointer in the chain of the first value: that value's five
  // records come in file order (by address), every other value still in chain order.
  Bytes bytes = clean;
  const std::uint32_t pair = kLength;  // the only duplicate pair, right after the record
  // expected[2] is the middle of K100's five records, the first value in key order. Its pair
  // starts kLength bytes past its address.
  WriteSwapped32(bytes.data() + expected[2].second + pair, 0x12345678u);
  // Once the chain is broken, only the first value's five records fall back to address order.
  std::sort(expected.begin(), expected.begin() + 5,
            [](const auto& a, const auto& b) { return a.second < b.second; });
  // If the shuffle had already left these five in address order, the test would prove nothing.
  ASSERT_NE(expected, WalkWithPositions(reference, 0, &status)) << "the shuffle left it in order";
  kDamages[0].apply(bytes, RootOfKey0(bytes));

  Caller caller;
  ASSERT_EQ(caller.Open(Write(dir, "DAMAGED.DAT", bytes), kOpenSalvage), kStatusOk);
  // Records and positions must match: five by address, and the other 291 in chain order.
  EXPECT_EQ(WalkWithPositions(caller, 0, &status), expected);
}

TEST(SalvageTest, RandomCorruptionEndsInRecordsOrARefusal) {
  // The fixed seed makes every round repeatable.
  std::mt19937 random(77);
  for (FileFormat format : {FileFormat::kV5, FileFormat::kV6}) {
    WriteOptions options{PhysicalOrder::kShuffled, 5, format};
    options.deleted = {1, 2, 90};
    const Bytes clean = Build(options, true);
    for (int round = 0; round < 500; ++round) {
      Bytes bytes = clean;
      // Each round overwrites 1 to 16 random bytes with random values.
      for (int f = 1 + static_cast<int>(random() % 16); f > 0; --f)
        bytes[random() % bytes.size()] = static_cast<std::uint8_t>(random());
      BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(std::move(bytes));
      // A file that the parser refuses counts as an acceptable outcome and is skipped.
      if (opened.status != kStatusOk) continue;
      SalvagedFile salvaged(*opened.file);
      // Salvage may not yield more places than the file has slots.
      EXPECT_LE(salvaged.Size(), opened.file->SlotCapacity()) << round;
      std::vector<std::uint8_t> record;
      for (std::size_t place = 0; place < salvaged.Size(); ++place) {
        salvaged.ReadRecord(place, &record);
        // Every salvaged record must hold at least the fixed length, even when its variable part
        // is lost.
        ASSERT_GE(record.size(), opened.file->Facts().recordLength) << round;
      }
    }
  }
}

struct Sample {
  const char* name;
  // SHA-256 of the key-0 walk, one hex line per record. These are the same digests samples_test
  // expects from the undamaged files.
  const char* key0Sha256;
};

std::string SamplePath(const char* name) {
  // Samples live under WL_SHARED_DIR and may be absent. The test skips when they are.
  return std::string(WL_SHARED_DIR) + "/btrieve-samples/" + name;
}

class SalvageSamplesTest : public ::testing::TestWithParam<Sample> {};

// A copy of each real file with key 0's root page zeroed salvages to the records of its
// key-0 walk (the known digest is of that walk, in order).
TEST_P(SalvageSamplesTest, ADestroyedRootStillGivesEveryRecord) {
  const std::string source = SamplePath(GetParam().name);
  if (!std::filesystem::exists(source)) {
    GTEST_SKIP() << "real samples not found beside the checkout (" << source << ")";
  }
  std::ifstream in(source, std::ios::binary);
  // Reads the whole sample into memory, so only the copy is damaged and the sample on disk stays
  // untouched.
  Bytes bytes((std::istreambuf_iterator<char>(in)), {});
  BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(bytes);
  ASSERT_EQ(opened.status, kStatusOk) << opened.reason;
  const std::uint32_t pageSize = opened.file->Facts().pageSize;
  const std::uint32_t count = opened.file->Facts().recordCount;
  // Zeroes the root using the sample's own page size rather than the fixtures' 512.
  std::memset(bytes.data() + PageOffset(bytes, RootOfKey0(bytes), pageSize), 0, pageSize);

  TempDir dir;
  const std::string path = Write(dir, "COPY.DAT", bytes);
  Caller caller;
  std::int16_t status = 0;
  // The normal-open failure is checked only when the header counts records.
  if (count > 0) {
    ASSERT_EQ(caller.Open(path), kStatusOk);
    testing::WalkKey(caller, 0, &status);
    EXPECT_EQ(status, kStatusIoError) << "the zeroed root should stop the index walk";
  }
  // Reopening the same Caller in salvage mode replaces the position left by the failed walk.
  ASSERT_EQ(caller.Open(path, kOpenSalvage), kStatusOk);
  std::vector<std::string> records = testing::WalkKey(caller, 0, &status);
  EXPECT_EQ(status, kStatusEndOfFile);
  // The salvaged walk must hold exactly the header's record count.
  ASSERT_EQ(records.size(), count);
  std::string lines;
  for (const std::string& record : records)
    lines += testing::HexLine(Bytes(record.begin(), record.end())) + "\n";
  EXPECT_EQ(testing::Sha256Hex(lines), GetParam().key0Sha256);
}

INSTANTIATE_TEST_SUITE_P(
    RealFiles, SalvageSamplesTest,
    ::testing::Values(
        Sample{"MBBSEMU.DAT", "7a31be108f84ac2491cb7ed0c61b325e0662044fb3b256bcd350b2f6da793966"},
        Sample{"VARIABLE.DAT", "13557095649f81774354b8456c7855a7d27383c51bedaa4093c2adced569e808"},
        Sample{"GALTELA.DAT", "a34043846c2525ee31867b221dbdbf3d6cb5cfdcec0f98396de71b51eb1504b7"},
        Sample{"WGSMENU2.DAT", "ed544380cc274bed2bdb13f4c5989c47ef56ee5ca623e2a8cabb628d1a79a46e"},
        Sample{"MULTIACS.DAT", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}),
    [](const ::testing::TestParamInfo<Sample>& info) {
      // The test name is the file name up to its first dot.
      std::string name = info.param.name;
      return name.substr(0, name.find('.'));
    });

}  // namespace
}  // namespace wl::btrieve
