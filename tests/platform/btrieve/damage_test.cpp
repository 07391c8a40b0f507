// Damaged files: every walk ends with a status, never a crash or a hang.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/bytes.h"
#include "platform/btrieve/cursor.h"
#include "platform/btrieve/status.h"
#include "tools/btrieve-fixture/btrieve_fixture.h"

namespace wl::btrieve {
namespace {

using fixture::FileSpec;
using fixture::KeySpec;
using fixture::SegmentSpec;

constexpr std::uint32_t kPage = 512;

// 400 records with 40 duplicate values: a two-level tree with linked chains.
std::vector<std::uint8_t> Fixture() {
  FileSpec spec;
  spec.page_size = kPage;
  spec.record_length = 40;
  spec.keys.push_back(KeySpec{{SegmentSpec{0, 24, KeyType::kString}}, true, false, false});
  spec.keys.push_back(KeySpec{{SegmentSpec{24, 4, KeyType::kInteger}}, false, false, false});
  std::vector<std::string> records;
  for (int i = 0; i < 400; ++i) {
    std::string record(40, ' ');
    record.replace(0, 7, "KEY" + std::to_string(1000 + (i * 7) % 40));
    for (int b = 0; b < 4; ++b)
      record[24 + b] = static_cast<char>((i >> (8 * b)) & 0xFF);
    records.push_back(record);
  }
  std::vector<std::uint8_t> bytes;
  fixture::FixtureStatus status =
      fixture::BuildFixture(spec, records, {fixture::PhysicalOrder::kShuffled, 5}, &bytes);
  EXPECT_TRUE(status.ok) << status.message;
  return bytes;
}

// Opens the bytes and walks every key to its end; answers the first status that is not 0
// or 9 (or 0 when every walk ended cleanly), counting the records met.
std::int16_t WalkAll(std::vector<std::uint8_t> bytes, std::size_t* records = nullptr) {
  BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(std::move(bytes));
  if (opened.status != kStatusOk) return opened.status;
  std::size_t met = 0;
  for (std::size_t k = 0; k < opened.file->facts().keys.size(); ++k) {
    Cursor cursor(*opened.file, static_cast<int>(k));
    std::int16_t status = cursor.First();
    std::vector<std::uint8_t> record;
    while (status == kStatusOk) {
      record.clear();
      status = opened.file->ReadRecord(cursor.slot(), &record);
      if (status != kStatusOk) return status;
      ++met;
      status = cursor.Next();
    }
    if (status != kStatusEndOfFile) return status;
  }
  if (records != nullptr) *records = met;
  return kStatusOk;
}

// The index pages of key 0, the root first.
std::vector<std::uint32_t> IndexPagesOfKey0(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t root = ReadSwapped32(bytes.data() + 0x110);
  std::vector<std::uint32_t> pages = {root};
  const std::uint8_t* page = bytes.data() + root * kPage;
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
  WriteSwapped32(bytes.data() + pages[1] * kPage + 0x0C, pages[0]);
  EXPECT_EQ(WalkAll(bytes), kStatusIoError);
}

TEST(DamageTest, PointersOutsideTheFileAreDamage) {
  std::vector<std::uint8_t> root_outside = Fixture();
  WriteSwapped32(root_outside.data() + 0x110, 0x00FFFFFF);
  EXPECT_EQ(WalkAll(root_outside), kStatusIoError);

  std::vector<std::uint8_t> record_outside = Fixture();
  std::uint32_t leaf = IndexPagesOfKey0(record_outside)[1];
  std::uint32_t key_length = 24;
  WriteSwapped32(record_outside.data() + leaf * kPage + 0x10 + key_length, 0x7FFFFFF0);
  EXPECT_EQ(WalkAll(record_outside), kStatusIoError);

  std::vector<std::uint8_t> mid_slot = Fixture();
  std::uint8_t* entry = mid_slot.data() + leaf * kPage + 0x10 + key_length;
  WriteSwapped32(entry, ReadSwapped32(entry) + 1);  // not the start of a slot
  EXPECT_EQ(WalkAll(mid_slot), kStatusIoError);
}

TEST(DamageTest, ADuplicateChainThatLoopsOrEndsEarlyIsDamage) {
  std::vector<std::uint8_t> bytes = Fixture();
  std::uint32_t leaf = IndexPagesOfKey0(bytes)[1];
  std::uint8_t* entry = bytes.data() + leaf * kPage + 0x10 + 24;
  std::uint32_t first = ReadSwapped32(entry);
  std::vector<std::uint8_t> looped = bytes;
  WriteSwapped32(looped.data() + first + 40 + 4, first);  // next = itself
  EXPECT_EQ(WalkAll(looped), kStatusIoError);
  std::vector<std::uint8_t> cut = bytes;
  WriteSwapped32(cut.data() + first + 40 + 4, kNoPointer);
  EXPECT_EQ(WalkAll(cut), kStatusIoError);
}

TEST(DamageTest, AFileMarkedInconsistentOrCutShortIsRefusedOrStopsWithAStatus) {
  std::vector<std::uint8_t> inconsistent = Fixture();
  WriteU16(inconsistent.data() + 0x22, 0xFFFF);
  EXPECT_EQ(WalkAll(inconsistent), kStatusIoError);
  std::vector<std::uint8_t> bytes = Fixture();
  for (std::size_t size :
       {std::size_t{0}, std::size_t{100}, std::size_t{kPage}, bytes.size() / 2, bytes.size() - 1}) {
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_NE(WalkAll(cut), kStatusOk) << size;
  }
}

TEST(DamageTest, RandomCorruptionAlwaysEndsInAStatus) {
  const std::vector<std::uint8_t> clean = Fixture();
  std::mt19937 random(2024);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes = clean;
    int flips = 1 + static_cast<int>(random() % 8);
    for (int f = 0; f < flips; ++f) {
      // Aim at the control record and the index half the time: that is where damage bites.
      std::size_t at = (random() % 2) ? random() % (4 * kPage) : random() % bytes.size();
      bytes[at] = static_cast<std::uint8_t>(random());
    }
    std::int16_t status = WalkAll(bytes);
    EXPECT_TRUE(status == kStatusOk || status == kStatusIoError || status == kStatusNotBtrieveFile)
        << "round " << round << " status " << status;
  }
}

}  // namespace
}  // namespace wl::btrieve
