// Damaged files: every walk ends with a status, never a crash or a hang.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "btrieve_test_support.h"
#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/bytes.h"
#include "platform/btrieve/cursor.h"
#include "platform/btrieve/status.h"
#include "tools/btrieve-fixture/btrieve_fixture.h"
#include "util/bytes.h"

namespace wl::btrieve {

using util::WriteU16;
using util::WriteU32;

namespace {

using fixture::FileSpec;
using fixture::KeySpec;
using fixture::SegmentSpec;

// The page size of the LinkedDuplicate fixture. Its 5.x pages are physical, so page n begins at
// byte n * kPage, which every offset below relies on.
constexpr std::uint32_t kPage = 512;

// 400 records with 40 duplicate values: a two-level tree with linked chains.
std::vector<std::uint8_t> Fixture() {
  return testing::LinkedDuplicateFile(5);
}

// Opens the bytes and walks every key to its end; answers the first status that is not 0
// or 9 (or 0 when every walk ended cleanly), counting the records met.
std::int16_t WalkAll(std::vector<std::uint8_t> bytes, std::size_t* records = nullptr) {
  BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(std::move(bytes));
  // A header the open refuses makes the open's status the answer, which is how the header-damage
  // tests reach this helper.
  if (opened.status != kStatusOk) return opened.status;
  std::size_t met = 0;
  // Each key is walked with its own cursor and counts its own records, so the clean fixture's 400
  // records over two keys make 800.
  for (std::size_t k = 0; k < opened.file->Facts().keys.size(); ++k) {
    Cursor cursor(*opened.file, static_cast<int>(k));
    std::int16_t status = cursor.First();
    std::vector<std::uint8_t> record;
    while (status == kStatusOk) {
      record.clear();
      // The record is read through the file at the cursor's slot, so a slot address the index
      // names wrongly surfaces as this read's status.
      status = opened.file->ReadRecord(cursor.Slot(), &record);
      if (status != kStatusOk) return status;
      ++met;
      status = cursor.Next();
    }
    // A walk must end at 9; any other status ends the whole call at once, and *records is written
    // only when every key walked cleanly.
    if (status != kStatusEndOfFile) return status;
  }
  if (records != nullptr) *records = met;
  return kStatusOk;
}

// The index pages of key 0, the root first.
std::vector<std::uint32_t> IndexPagesOfKey0(const std::vector<std::uint8_t>& bytes) {
  // Key 0's root page number, read at 0x110, where key 0's header entry begins; the header tests
  // address its other fields as 0x110 plus an offset.
  std::uint32_t root = ReadSwapped32(bytes.data() + 0x110);
  std::vector<std::uint32_t> pages = {root};
  const std::uint8_t* page = bytes.data() + root * kPage;
  // The root's word at 0x0C names the page the tests use as key 0's leaf. Its entries begin at
  // byte 0x10, each a 24-byte key followed by a record's byte address.
  pages.push_back(ReadSwapped32(page + 0x0C));
  pages.push_back(ReadSwapped32(page + 0x08));
  return pages;
}

TEST(DamageTest, TheUndamagedFixtureWalksCleanly) {
  std::size_t records = 0;
  EXPECT_EQ(WalkAll(Fixture(), &records), kStatusOk);
  EXPECT_EQ(records, 800u);
}

TEST(DamageTest, AChildPointingBackToItsParentIsACycle) {
  std::vector<std::uint8_t> bytes = Fixture();
  std::vector<std::uint32_t> pages = IndexPagesOfKey0(bytes);
  ASSERT_NE(pages[1], kNoPointer) << "the fixture should have a two-level key 0";
  // The leaf's own 0x0C word now names the root, so following it runs root, leaf, root; the walk
  // must see the loop and answer 2.
  WriteSwapped32(bytes.data() + pages[1] * kPage + 0x0C, pages[0]);
  EXPECT_EQ(WalkAll(bytes), kStatusIoError);
}

TEST(DamageTest, PointersOutsideTheFileAreDamage) {
  std::vector<std::uint8_t> rootOutside = Fixture();
  // Names a page far past the file's end as key 0's root.
  WriteSwapped32(rootOutside.data() + 0x110, 0x00FFFFFF);
  EXPECT_EQ(WalkAll(rootOutside), kStatusIoError);

  std::vector<std::uint8_t> recordOutside = Fixture();
  std::uint32_t leaf = IndexPagesOfKey0(recordOutside)[1];
  std::uint32_t keyLength = 24;
  // Overwrites the record address of the leaf's first entry, just after its 24-byte key, with an
  // offset past the end of the file.
  WriteSwapped32(recordOutside.data() + leaf * kPage + 0x10 + keyLength, 0x7FFFFFF0);
  EXPECT_EQ(WalkAll(recordOutside), kStatusIoError);

  std::vector<std::uint8_t> midSlot = Fixture();
  std::uint8_t* entry = midSlot.data() + leaf * kPage + 0x10 + keyLength;
  // One byte past a slot's start lies inside the file, so a range check alone would pass; the walk
  // must know where slots begin.
  WriteSwapped32(entry, ReadSwapped32(entry) + 1);  // not the start of a slot
  EXPECT_EQ(WalkAll(midSlot), kStatusIoError);
}

TEST(DamageTest, ADuplicateChainThatLoopsOrEndsEarlyIsDamage) {
  std::vector<std::uint8_t> bytes = Fixture();
  std::uint32_t leaf = IndexPagesOfKey0(bytes)[1];
  std::uint8_t* entry = bytes.data() + leaf * kPage + 0x10 + 24;
  // A byte offset into the file: the slot of the first record in the first entry's duplicate
  // chain.
  std::uint32_t first = ReadSwapped32(entry);
  // A slot is the 40-byte record followed by two 4-byte words. The word at +44 is the chain's next
  // link, the one both edits change.
  std::vector<std::uint8_t> looped = bytes;
  WriteSwapped32(looped.data() + first + 40 + 4, first);  // next = itself
  EXPECT_EQ(WalkAll(looped), kStatusIoError);
  std::vector<std::uint8_t> cut = bytes;
  // The chain now stops after one of its ten records. Ending before the count the key holds
  // answers 2, not the end of the chain.
  WriteSwapped32(cut.data() + first + 40 + 4, kNoPointer);
  EXPECT_EQ(WalkAll(cut), kStatusIoError);
}

// Key 0's records in order until the walk stops, and the status it stopped with.
std::pair<std::vector<std::vector<std::uint8_t>>, std::int16_t> WalkKey0(
    std::vector<std::uint8_t> bytes) {
  BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(std::move(bytes));
  EXPECT_EQ(opened.status, kStatusOk);
  std::vector<std::vector<std::uint8_t>> records;
  Cursor cursor(*opened.file, 0);
  std::int16_t status = cursor.First();
  // Copies recordLength bytes from the cursor's record at each step, keeping everything given up
  // to the first status other than 0, which is returned beside them.
  for (; status == kStatusOk; status = cursor.Next())
    records.emplace_back(cursor.Record(), cursor.Record() + opened.file->Facts().recordLength);
  return {std::move(records), status};
}

// A walk follows the chains of the entries just ahead of it before it reaches them; what such
// a chain names changes nothing the walk gives before it gets there, and is damage only there.
TEST(DamageTest, AChainAheadOfTheWalkChangesNothingBeforeTheWalkReachesIt) {
  const std::vector<std::uint8_t> clean = Fixture();
  const auto [cleanRecords, cleanStatus] = WalkKey0(clean);
  ASSERT_EQ(cleanStatus, kStatusEndOfFile);
  const std::uint32_t leaf = IndexPagesOfKey0(clean)[1];
  // The entry size comes from the clean file's facts, 32 or 36 for this 24-byte key by the header
  // check, so the fourth entry's offset follows whichever size the fixture wrote.
  const std::uint32_t entrySize = BtrieveFile::FromBytes(clean).file->Facts().keys[0].entrySize;
  // The fourth entry's chain: its second record names where the third is.
  const std::uint32_t first =
      ReadSwapped32(clean.data() + leaf * kPage + 0x10 + 3 * entrySize + 24);
  // The next link of that first record, 44 bytes into its slot, gives where the chain's second
  // record lies.
  const std::uint32_t second = ReadSwapped32(clean.data() + first + 40 + 4);
  // The byte offset of the file's last page; adding kPage - 2 leaves just two bytes before the
  // end, too few for a 4-byte link.
  const std::uint32_t lastPageStart = static_cast<std::uint32_t>(clean.size()) - kPage;
  const struct {
    const char* what;
    std::uint32_t next;
  } cases[] = {
      {"beyond the file", 0x7FFFFFF0},     {"an index page", leaf * kPage},
      {"the middle of a slot", first + 1}, {"the last bytes of a page", lastPageStart + kPage - 2},
      {"the record itself", second},       {"the chain's first record", first},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = clean;
    WriteSwapped32(bytes.data() + second + 40 + 4, c.next);
    const auto [records, status] = WalkKey0(bytes);
    EXPECT_EQ(status, kStatusIoError) << c.what;
    // Three chains of ten, then the chain's first two records.
    ASSERT_GE(records.size(), 32u) << c.what;
    // Every record given must equal the clean walk's record at the same place: the bad link may
    // stop the walk but not change what came before it.
    EXPECT_TRUE(std::equal(records.begin(), records.end(), cleanRecords.begin())) << c.what;
  }
}

TEST(DamageTest, AFileMarkedInconsistentOrCutShortIsRefusedOrStopsWithAStatus) {
  std::vector<std::uint8_t> inconsistent = Fixture();
  // 0xFFFF in the header word at 0x22 is refused at open, so WalkAll answers the open's status.
  WriteU16(inconsistent.data() + 0x22, 0xFFFF);
  EXPECT_EQ(WalkAll(inconsistent), kStatusIoError);
  std::vector<std::uint8_t> bytes = Fixture();
  // Sizes from nothing to one byte short. Whether the open refuses a cut or a walk runs into the
  // lost part, none may answer 0.
  for (std::size_t size :
       {std::size_t{0}, std::size_t{100}, std::size_t{kPage}, bytes.size() / 2, bytes.size() - 1}) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_NE(WalkAll(cut), kStatusOk) << size;
  }
}

TEST(DamageTest, RandomCorruptionAlwaysEndsInAStatus) {
  const std::vector<std::uint8_t> clean = Fixture();
  // A fixed seed makes every round's damage repeatable, and the failing round's number is printed
  // so it can be found again.
  std::mt19937 random(2024);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes = clean;
    int flips = 1 + static_cast<int>(random() % 8);
    for (int f = 0; f < flips; ++f) {
      // Aim at the control record and the index half the time: that is where damage bites.
      std::size_t at = (random() % 2) ? random() % (4 * kPage) : random() % bytes.size();
      // The drawn value may equal the old byte, so a round can leave the file as it was and answer
      // 0.
      bytes[at] = static_cast<std::uint8_t>(random());
    }
    std::int16_t status = WalkAll(bytes);
    // Damage no walk touches ends in 0, damage met ends in 2, and a header no longer read as a
    // data file ends in kStatusNotBtrieveFile. Any other status fails the round.
    EXPECT_TRUE(status == kStatusOk || status == kStatusIoError || status == kStatusNotBtrieveFile)
        << "round " << round << " status " << status;
  }
}

// A vehicle-shaped file: 2069-byte records, key 0 with linked duplicates (slot 2077 bytes).
std::vector<std::uint8_t> VehicleShaped(fixture::FileFormat format) {
  FileSpec spec;
  // A 4096-byte page holds one 2077-byte slot; the page-size case below sets 2048, which holds
  // none.
  spec.pageSize = 4096;
  spec.recordLength = 2069;
  // Key 0 takes duplicates, so each slot carries 8 chain bytes after the record: 2069 + 8 = 2077.
  spec.keys.push_back(KeySpec{{SegmentSpec{0, 24, KeyType::kString}}, true, false, false});
  std::vector<std::string> records(5, std::string(2069, 'v'));
  std::vector<std::uint8_t> bytes;
  fixture::FixtureStatus status =
      fixture::BuildFixture(spec, records, {fixture::PhysicalOrder::kInsertion, 1, format}, &bytes);
  EXPECT_TRUE(status.ok) << status.message;
  return bytes;
}

// Each case changes one header field of a fresh file and checks that the open refuses it with a
// reason that contains the expected text. find accepts any wording around that text.
TEST(DamageTest, ARefusedHeaderIsNamedByTheFieldThatIsWrong) {
  using Edit = void (*)(std::vector<std::uint8_t>&);
  // In a 6.x file both control records are changed, so that either copy may be the active one.
  const struct {
    const char* what;
    fixture::FileFormat format;
    Edit edit;
    const char* reason;
  } cases[] = {
      {"page size too small for a slot", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { WriteU16(b.data() + 0x08, 2048); },
       "page size at 0x08 is 2048, too small for one record slot of 2077 bytes"},
      {"page size not a multiple of 512", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { WriteU16(b.data() + 0x08, 1000); },
       "page size at 0x08 is 1000; expected a multiple of 512"},
      {"physical record length", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { WriteU16(b.data() + 0x18, 2069); },
       "physical record length at 0x18 is 2069; the record layout needs 2077"},
      {"record length", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { WriteU16(b.data() + 0x16, 0); },
       "record length at 0x16 is 0"},
      {"not a data file", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { std::copy_n("ABCD", 4, b.begin()); },
       "begins with bytes 41 42 43 44"},
      {"5.x version word", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { WriteU16(b.data() + 0x06, 0x0700); },
       "format version word at 0x06 is 0x0700"},
      {"marked inconsistent", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { WriteU16(b.data() + 0x22, 0xFFFF); },
       "header word at 0x22 is 0xffff"},
      {"compressed", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { WriteU16(b.data() + 0x106, 0x0008); },
       "file flags at 0x106 are 0x0008: the records are compressed"},
      {"key length", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { WriteU16(b.data() + 0x110 + 0x0A, 30); },
       "key 0: key length 30 differs from the sum of its segment lengths, 24"},
      {"segment past the record", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { WriteU16(b.data() + 0x110 + 0x14, 2060); },
       "key 0: bytes 2060 to 2083 reach past the record length 2069"},
      {"index entry size", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { WriteU16(b.data() + 0x110 + 0x0C, 99); },
       "key 0: index entry size 99; expected 32 (key length 24 + 8) or 36"},
      {"duplicate pointer offset", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { WriteU16(b.data() + 0x110 + 0x12, 10); },
       "key 0: duplicate pointer offset 10; expected 2069 to 2069"},
      {"6.x version word", fixture::FileFormat::kV6,
       [](std::vector<std::uint8_t>& b) {
         WriteU16(b.data() + 0x4A, 0x0700);
         WriteU16(b.data() + 4096 + 0x4A, 0x0700);
       },
       "format version word at 0x4a is 0x0700"},
      {"6.x key counts", fixture::FileFormat::kV6,
       [](std::vector<std::uint8_t>& b) { b[0x76] = 5, b[4096 + 0x76] = 5; },
       "key count at 0x14 is 1 but the key count byte at 0x76 is 5"},
      // More pages than any file of 4096-byte pages holds (fewer open as a file cut short).
      {"6.x logical pages", fixture::FileFormat::kV6,
       [](std::vector<std::uint8_t>& b) {
         // 0x00200000 is 2097152 pages, twice the 1048576 the reason gives as the limit for
         // 4096-byte pages.
         WriteSwapped32(b.data() + 0x26, 0x00200000);
         WriteSwapped32(b.data() + 4096 + 0x26, 0x00200000);
       },
       "logical page count at 0x26 is 2097152; a file of 4096-byte pages holds at most 1048576"},
      {"5.x layout word", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { WriteU16(b.data() + 0x0A, 1); },
       "header word at 0x0a is 0x0001; expected 0 (other values mark a layout this engine does "
       "not read)"},
      {"blank truncation", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { WriteU16(b.data() + 0x106, 0x0002); },
       "file flags at 0x106 are 0x0002: the records use blank truncation (0x0002), which this "
       "engine does not read"},
      {"variable tails in allocation tables", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { WriteU16(b.data() + 0x106, 0x0800); },
       "file flags at 0x106 are 0x0800: variable-length tails in allocation tables (0x0800, "
       "7.x), which this engine does not read"},
      {"6.x key table past the page", fixture::FileFormat::kV6,
       [](std::vector<std::uint8_t>& b) {
         WriteU16(b.data() + 0x78, 4095);
         WriteU16(b.data() + 4096 + 0x78, 4095);
       },
       "key 0: its entry in the key table (table at 0x78 = 0x0fff) lies past the end of the "
       "4096-byte control record"},
      // The second copy counts more uses, so it is the active one, and disagrees with the first.
      {"6.x newer copy's page size", fixture::FileFormat::kV6,
       [](std::vector<std::uint8_t>& b) {
         WriteU32(b.data() + 0x04, 1);
         WriteU32(b.data() + 4096 + 0x04, 2);
         WriteU16(b.data() + 4096 + 0x08, 2048);
       },
       "page size at 0x08 of the newer control record (page 1) is 2048; the first copy says "
       "4096"},
      {"6.x newer copy's version word", fixture::FileFormat::kV6,
       [](std::vector<std::uint8_t>& b) {
         WriteU32(b.data() + 0x04, 1);
         WriteU32(b.data() + 4096 + 0x04, 2);
         WriteU16(b.data() + 4096 + 0x4A, 0x0700);
       },
       "format version word at 0x4a of the newer control record (page 1) is 0x0700; expected "
       "0x0600 to 0x06ff like the first copy"},
      {"cut below one page", fixture::FileFormat::kV5,
       [](std::vector<std::uint8_t>& b) { b.resize(300); }, "the file is 300 bytes long"},
  };
  // Every case starts from a freshly built file, so edits never pile up and each reason names only
  // its own field.
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = VehicleShaped(c.format);
    c.edit(bytes);
    BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(std::move(bytes));
    // Any status other than 0 counts as a refusal; the reason text is what tells the cases apart.
    EXPECT_NE(opened.status, kStatusOk) << c.what;
    EXPECT_NE(opened.reason.find(c.reason), std::string::npos)
        << c.what << ": \"" << opened.reason << "\"";
  }
}

}  // namespace
}  // namespace wl::btrieve
