// Get First, Get Next and Get Greater or Equal over files from the fixture writer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "btrieve_test_support.h"
#include "platform/btrieve/btrcall.h"
#include "platform/btrieve/status.h"

namespace wl::btrieve {
namespace {

using fixture::FileSpec;
using fixture::KeySpec;
using fixture::PhysicalOrder;
using fixture::SegmentSpec;
using testing::Caller;
using testing::TempDir;
using testing::WalkKey;
using testing::WriteFixtureFile;

// Layout of a part record: vehicle in bytes 0..23, date from 24, sequence in bytes 40..43, and a
// "#sequence" tag ending at byte 157.
constexpr std::uint16_t kPartLength = 158;

// A part-like record: a 24-character vehicle key, a 10-character date, a sequence number
// as a 4-byte integer at 40, then filler that identifies the record.
std::string PartRecord(const std::string& vehicle, const std::string& date, int sequence) {
  // The record starts all blank, and the vehicle is cut to its 24-byte key field. An empty date
  // writes nothing and leaves bytes 24..33 blank.
  std::string record(kPartLength, ' ');
  record.replace(0, std::min<std::size_t>(vehicle.size(), 24), vehicle.substr(0, 24));
  record.replace(24, date.size(), date);
  // Little-endian two's complement, so sequence -1000 is stored as 0x18, 0xFC, 0xFF, 0xFF.
  for (int i = 0; i < 4; ++i)
    record[40 + i] = static_cast<char>((sequence >> (8 * i)) & 0xFF);
  // Sequence 42 puts "#42" in bytes 155..157. This makes records with equal vehicles compare
  // unequal, so the tests can tell duplicates apart.
  std::string tag = "#" + std::to_string(sequence);
  record.replace(kPartLength - tag.size(), tag.size(), tag);
  return record;
}

// Key 0 is the 24-byte string vehicle, with duplicates allowed as asked. Key 1 is the 4-byte
// integer at 40, with its other settings left at their defaults.
FileSpec PartSpec(bool duplicates, std::uint16_t pageSize = 512) {
  FileSpec spec;
  spec.pageSize = pageSize;
  spec.recordLength = kPartLength;
  KeySpec key0;
  key0.duplicates = duplicates;
  key0.segments.push_back(SegmentSpec{0, 24, KeyType::kString});
  spec.keys.push_back(key0);
  KeySpec key1;
  key1.segments.push_back(SegmentSpec{40, 4, KeyType::kInteger});
  spec.keys.push_back(key1);
  return spec;
}

// Zero-padded to five digits, so for 0..99999 string order matches number order; Vehicle(7) is
// "VEH-00007".
std::string Vehicle(int n) {
  char text[32];
  std::snprintf(text, sizeof text, "VEH-%05d", n);
  return text;
}

// The order the engine must produce: by key, duplicates in insertion order.
std::vector<std::string> SortedByKey0(std::vector<std::string> records) {
  // Compares only the 24 key bytes. The stable sort keeps records with equal keys in their input
  // order.
  std::stable_sort(records.begin(), records.end(), [](const std::string& a, const std::string& b) {
    return a.compare(0, 24, b, 0, 24) < 0;
  });
  return records;
}

TEST(GetTest, FirstAndNextWalkAMultiLevelTreeInKeyOrder) {
  TempDir dir;
  std::vector<std::string> records;
  // 7919 shares no factor with 5000, so (i*7919) % 5000 visits each of 0..4999 exactly once. Every
  // vehicle appears once, in scrambled order, which suits a key without duplicates.
  for (int i = 0; i < 5000; ++i)
    records.push_back(PartRecord(Vehicle((i * 7919) % 5000), "", i));
  fixture::WriteOptions shuffled{PhysicalOrder::kShuffled, 42};
  std::string path = WriteFixtureFile(dir, "PARTS.DAT", PartSpec(false), records, shuffled);

  Caller caller;
  ASSERT_EQ(caller.Open(path), kStatusOk);
  std::int16_t status = 0;
  // WalkKey returns the records that Get First and Get Next give on key 0, and stores the status
  // that ended the walk in status.
  EXPECT_EQ(WalkKey(caller, 0, &status), SortedByKey0(records));
  EXPECT_EQ(status, kStatusEndOfFile);
}

TEST(GetTest, LinkedDuplicatesComeInInsertionOrder) {
  TempDir dir;
  std::vector<std::string> records;
  // 37 shares no factor with 150, so i and i+150 name the same vehicle. That gives 20 records for
  // each of the 150 vehicles, with insertion order being increasing i.
  for (int i = 0; i < 3000; ++i)
    records.push_back(PartRecord(Vehicle((i * 37) % 150), "", i));
  // The same records are written in three physical orders to the same path. The expected walk is
  // identical each time, so duplicate order must not depend on where records lie in the file.
  for (PhysicalOrder order :
       {PhysicalOrder::kInsertion, PhysicalOrder::kShuffled, PhysicalOrder::kReversed}) {
    std::string path = WriteFixtureFile(dir, "DUPS.DAT", PartSpec(true), records, {order, 7});
    Caller caller;
    ASSERT_EQ(caller.Open(path), kStatusOk);
    std::int16_t status = 0;
    EXPECT_EQ(WalkKey(caller, 0, &status), SortedByKey0(records));
    EXPECT_EQ(status, kStatusEndOfFile);
  }
}

TEST(GetTest, RecordAndKeyBuffersReceiveExactlyTheRecordAndItsKey) {
  TempDir dir;
  // Inserted B first; Get First on key 0 must give A, which is records[1].
  std::vector<std::string> records = {PartRecord("B", "", 2), PartRecord("A", "", 1)};
  std::string path = WriteFixtureFile(dir, "TWO.DAT", PartSpec(false), records);
  Caller caller;
  ASSERT_EQ(caller.Open(path), kStatusOk);
  ASSERT_EQ(caller.Get(kOpGetFirst, 0, 400), kStatusOk);
  EXPECT_EQ(caller.dataLength, kPartLength);
  EXPECT_EQ(std::string(caller.data.begin(), caller.data.begin() + kPartLength), records[1]);
  // Bytes past the 158-byte record must still be 0xCD, so nothing was written beyond the record.
  EXPECT_TRUE(std::all_of(caller.data.begin() + kPartLength, caller.data.end(),
                          [](std::uint8_t b) { return b == 0xCD; }));
  EXPECT_EQ(std::string(caller.key.begin(), caller.key.begin() + 24), records[1].substr(0, 24));
  // Key 0 is 24 bytes, so the rest of the key buffer must keep its blanks.
  EXPECT_TRUE(std::all_of(caller.key.begin() + 24, caller.key.end(),
                          [](std::uint8_t b) { return b == ' '; }));
}

TEST(GetTest, GreaterOrEqualFindsWhatABruteForceSearchFinds) {
  TempDir dir;
  std::vector<std::string> records;
  for (int i = 0; i < 2000; ++i)
    records.push_back(PartRecord(Vehicle(2 * ((i * 13) % 400)), "", i));
  std::string path =
      WriteFixtureFile(dir, "GE.DAT", PartSpec(true), records, {PhysicalOrder::kShuffled, 3});
  std::vector<std::string> expected = SortedByKey0(records);

  Caller caller;
  ASSERT_EQ(caller.Open(path), kStatusOk);
  // Probe -1 is an all-blank key and must find the first record. Probes 799..801 lie past
  // "VEH-00798" and must answer end of file.
  for (int probe = -1; probe <= 801; ++probe) {
    std::string wanted = probe < 0 ? std::string() : Vehicle(probe);
    // Padded with blanks to the 24 bytes of the string key, as stored keys are.
    wanted.resize(24, ' ');
    std::fill(caller.key.begin(), caller.key.end(), ' ');
    std::copy(wanted.begin(), wanted.end(), caller.key.begin());
    // The first record in sorted order whose key is at least the probe. Because the sort is
    // stable, this is the earliest-inserted duplicate.
    auto hit = std::find_if(expected.begin(), expected.end(),
                            [&](const std::string& r) { return r.compare(0, 24, wanted) >= 0; });
    std::int16_t status = caller.Get(kOpGetGreaterOrEqual);
    if (hit == expected.end()) {
      EXPECT_EQ(status, kStatusEndOfFile) << probe;
      continue;
    }
    ASSERT_EQ(status, kStatusOk) << probe;
    ASSERT_EQ(std::string(caller.record.begin(), caller.record.end()), *hit) << probe;
    // Get Next carries on from there in key order.
    for (auto next = hit + 1; next != expected.end() && next < hit + 8; ++next) {
      ASSERT_EQ(caller.Get(kOpGetNext), kStatusOk);
      ASSERT_EQ(std::string(caller.record.begin(), caller.record.end()), *next) << probe;
    }
  }
}

TEST(GetTest, OtherKeysWalkInTheirOwnOrder) {
  TempDir dir;
  std::vector<std::string> records;
  for (int i = 0; i < 600; ++i)
    records.push_back(PartRecord(Vehicle(i), "", (i % 2 ? -1 : 1) * i * 1000));
  std::string path =
      WriteFixtureFile(dir, "KEY1.DAT", PartSpec(false), records, {PhysicalOrder::kShuffled, 9});
  std::vector<std::string> expected = records;
  // Reads bytes 40..43 back as a little-endian signed 32-bit value, so negatives sort before
  // positives in the expected list.
  auto sequence = [](const std::string& r) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
      v = (v << 8) | static_cast<std::uint8_t>(r[40 + i]);
    return static_cast<std::int32_t>(v);
  };
  std::stable_sort(
      expected.begin(), expected.end(),
      [&](const std::string& a, const std::string& b) { return sequence(a) < sequence(b); });
  Caller caller;
  ASSERT_EQ(caller.Open(path), kStatusOk);
  std::int16_t status = 0;
  EXPECT_EQ(WalkKey(caller, 1, &status), expected);
  EXPECT_EQ(status, kStatusEndOfFile);
}

TEST(GetTest, VariableLengthRecordsComeBackWhole) {
  TempDir dir;
  FileSpec spec;
  spec.pageSize = 512;
  // Eight bytes is the fixed part of each record. Each record then carries (i*17) % 1500 extra
  // bytes, for example 200 bytes when i = 100.
  spec.recordLength = 8;
  spec.variableLength = true;
  // A 4-byte unsigned binary key at 0. Bytes 0 and 1 hold i low byte first and bytes 2 and 3 stay
  // zero, and the walk is expected to come back in i order.
  spec.keys.push_back(KeySpec{{SegmentSpec{0, 4, KeyType::kUnsignedBinary}}, false, false, false});
  std::vector<std::string> records;
  for (int i = 0; i < 300; ++i) {
    std::string record(8, '\0');
    record[0] = static_cast<char>(i & 0xFF);
    record[1] = static_cast<char>(i >> 8);
    for (int j = 0; j < (i * 17) % 1500; ++j)
      record.push_back(static_cast<char>('a' + (i + j) % 26));
    records.push_back(record);
  }
  // Written reversed, so reading in physical order would not give the expected order.
  std::string path = WriteFixtureFile(dir, "VAR.DAT", spec, records, {PhysicalOrder::kReversed, 1});
  Caller caller;
  ASSERT_EQ(caller.Open(path), kStatusOk);
  std::int16_t status = 0;
  EXPECT_EQ(WalkKey(caller, 0, &status), records);
  EXPECT_EQ(status, kStatusEndOfFile);
}

TEST(GetTest, RecordsWithANullKeyAreLeftOutOfThatKeyOnly) {
  TempDir dir;
  FileSpec spec = PartSpec(true);
  // Key 1 leaves out records whose sequence bytes equal the null value 0. That is i = 0, 5, ...,
  // 45, ten records, so key 1 walks 40 records while key 0 keeps all 50.
  spec.keys[1].nullKey = true;
  spec.keys[1].segments[0].nullValue = 0;
  std::vector<std::string> records;
  for (int i = 0; i < 50; ++i)
    records.push_back(PartRecord(Vehicle(i), "", i % 5 == 0 ? 0 : i));
  std::string path = WriteFixtureFile(dir, "NULL.DAT", spec, records);
  Caller caller;
  ASSERT_EQ(caller.Open(path), kStatusOk);
  std::int16_t status = 0;
  EXPECT_EQ(WalkKey(caller, 0, &status).size(), 50u);
  EXPECT_EQ(WalkKey(caller, 1, &status).size(), 40u);
  EXPECT_EQ(status, kStatusEndOfFile);
}

TEST(GetTest, EmptyFileAnswersEndOfFile) {
  TempDir dir;
  // No records: every Get must answer end of file, including Get Next with no position set.
  std::string path = WriteFixtureFile(dir, "EMPTY.DAT", PartSpec(true), {});
  Caller caller;
  ASSERT_EQ(caller.Open(path), kStatusOk);
  EXPECT_EQ(caller.Get(kOpGetFirst), kStatusEndOfFile);
  EXPECT_EQ(caller.Get(kOpGetGreaterOrEqual), kStatusEndOfFile);
  EXPECT_EQ(caller.Get(kOpGetNext), kStatusEndOfFile);
}

TEST(GetTest, MisuseAnswersItsStatus) {
  TempDir dir;
  std::vector<std::string> records = {PartRecord("A", "", 1), PartRecord("B", "", 2)};
  std::string path = WriteFixtureFile(dir, "MISUSE.DAT", PartSpec(false), records);
  Caller caller;
  ASSERT_EQ(caller.Open(path), kStatusOk);

  // Get Next before any Get First has set a position.
  EXPECT_EQ(caller.Get(kOpGetNext), kStatusInvalidPositioning);
  // The file has keys 0 and 1 only, so 2 and -1 are both out of range.
  EXPECT_EQ(caller.Get(kOpGetFirst, 2), kStatusInvalidKeyNumber);
  EXPECT_EQ(caller.Get(kOpGetFirst, -1), kStatusInvalidKeyNumber);
  ASSERT_EQ(caller.Get(kOpGetFirst, 0), kStatusOk);
  // Get Next must use the key the position was set on.
  EXPECT_EQ(caller.Get(kOpGetNext, 1), kStatusKeyNumberChanged);
  ASSERT_EQ(caller.Get(kOpGetNext, 0), kStatusOk);
  // Two records: First gives A and Next gives B, then each further Next keeps answering end of
  // file.
  EXPECT_EQ(caller.Get(kOpGetNext, 0), kStatusEndOfFile);
  EXPECT_EQ(caller.Get(kOpGetNext, 0), kStatusEndOfFile);
  EXPECT_EQ(caller.Get(99), kStatusInvalidOperation);

  std::vector<std::uint8_t> data(200, 0);
  std::vector<std::uint8_t> shortKey(10, ' ');
  std::int16_t length = 200;
  // The key buffer of 10 bytes is shorter than key 0's 24 bytes.
  EXPECT_EQ(
      BTRCALL(kOpGetFirst, caller.position.data(), data.data(), &length, shortKey.data(), 10, 0),
      kStatusKeyBufferTooShort);
}

// Between steps of a walk, a Get Next the engine must refuse answers its status and leaves the
// position where it was: the next proper Get Next gives the next record. (A walk's steps take
// a shorter way than its first call; these are the calls that must leave it.)
TEST(GetTest, GetNextRefusedBetweenStepsKeepsThePosition) {
  TempDir dir;
  std::vector<std::string> records;
  for (int i = 0; i < 6; ++i)  // two records per vehicle: steps along a duplicate chain too
    records.push_back(PartRecord(Vehicle(i / 2), "", i));
  const std::string path = WriteFixtureFile(dir, "STEPS.DAT", PartSpec(true), records);
  Caller caller;
  ASSERT_EQ(caller.Open(path), kStatusOk);
  Caller other;
  ASSERT_EQ(other.Open(path), kStatusOk);
  std::vector<std::uint8_t> data(200, 0);
  std::int16_t length = 200;
  std::vector<std::uint8_t> foreign(kPositionBlockSize, 0);
  std::memcpy(foreign.data(), caller.position.data(), 4);  // the tag, not the handle
  struct Case {
    const char* name;
    std::uint8_t* block;
    std::uint8_t* data;
    std::int16_t* length;
    std::int16_t keyLength;
    std::int16_t keyNumber;
    std::int16_t status;
  };
  // Each case gets exactly one thing wrong, and each status is the one the engine must give for
  // that fault. A key length of 23 falls one byte short of key 0.
  const Case cases[] = {
      {"another key", caller.position.data(), data.data(), &length, 255, 1,
       kStatusKeyNumberChanged},
      {"a key buffer too short", caller.position.data(), data.data(), &length, 23, 0,
       kStatusKeyBufferTooShort},
      {"no data buffer", caller.position.data(), nullptr, &length, 255, 0, kStatusDataBufferLength},
      {"no data length", caller.position.data(), data.data(), nullptr, 255, 0,
       kStatusDataBufferLength},
      {"a block no file is open in", foreign.data(), data.data(), &length, 255, 0,
       kStatusFileNotOpen},
  };
  ASSERT_EQ(caller.Get(kOpGetFirst), kStatusOk);
  ASSERT_EQ(other.Get(kOpGetFirst), kStatusOk);
  // Vehicle(i/2) rises with i and duplicates keep insertion order, so records is already in key 0
  // order and at indexes it.
  int at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    length = 200;
    EXPECT_EQ(
        BTRCALL(kOpGetNext, c.block, c.data, c.length, caller.key.data(), c.keyLength, c.keyNumber),
        c.status);
    // The other position in the same file moves on its own.
    ASSERT_EQ(other.Get(kOpGetNext), kStatusOk);
    // After each refused call, the proper Get Next must give records[at]. Five cases reach
    // records[5], the last record, so the following Get Next answers end of file.
    ASSERT_EQ(caller.Get(kOpGetNext), kStatusOk);
    ++at;
    EXPECT_EQ(std::string(caller.record.begin(), caller.record.end()), records[at]);
    EXPECT_EQ(std::string(caller.key.begin(), caller.key.begin() + 24), records[at].substr(0, 24));
  }
  EXPECT_EQ(caller.Get(kOpGetNext), kStatusEndOfFile);
}

TEST(GetTest, ShortDataBufferIsFilledAsFarAsItGoesAndAnswers22) {
  TempDir dir;
  std::vector<std::string> records = {PartRecord("A", "", 1)};
  std::string path = WriteFixtureFile(dir, "SHORT.DAT", PartSpec(false), records);
  Caller caller;
  ASSERT_EQ(caller.Open(path), kStatusOk);
  // Filled with 0xCD so it shows where the copy stopped.
  caller.data.assign(200, 0xCD);
  // Gives 100 bytes of room for a 158-byte record.
  std::int16_t length = 100;
  EXPECT_EQ(BTRCALL(kOpGetFirst, caller.position.data(), caller.data.data(), &length,
                    caller.key.data(), 255, 0),
            kStatusDataBufferLength);
  // Length stays 100 rather than becoming the record's length.
  EXPECT_EQ(length, 100);
  EXPECT_EQ(std::string(caller.data.begin(), caller.data.begin() + 100), records[0].substr(0, 100));
  EXPECT_EQ(caller.data[100], 0xCD);
}

TEST(GetTest, LettingGoOfThePagesChangesNoAnswer) {
  TempDir dir;
  std::vector<std::string> records;
  // 600 records over 40 vehicles, 15 duplicates per key value, written shuffled.
  for (int i = 0; i < 600; ++i)
    records.push_back(PartRecord(Vehicle(i % 40), "", i));
  std::string path =
      WriteFixtureFile(dir, "LET.DAT", PartSpec(true), records, {PhysicalOrder::kShuffled, 3});
  Caller plain;
  Caller letting;
  ASSERT_EQ(plain.Open(path), kStatusOk);
  ASSERT_EQ(letting.Open(path), kStatusOk);
  std::vector<std::uint8_t> unknown(kPositionBlockSize, 0);
  // An all-zero block holds no open file, so there are no pages to let go of.
  EXPECT_FALSE(LetGoOfPages(unknown.data()));

  // Let go of before every read, the walk reads its pages again and answers as the plain one.
  std::int16_t a = plain.Get(kOpGetFirst);
  // The letting caller drops its pages before every call, while the plain caller keeps them. Both
  // must agree on status, record and position at each step.
  ASSERT_TRUE(LetGoOfPages(letting.position.data()));
  std::int16_t b = letting.Get(kOpGetFirst);
  std::size_t steps = 0;
  while (a == kStatusOk) {
    ASSERT_EQ(b, a) << steps;
    ASSERT_EQ(letting.record, plain.record) << steps;
    ASSERT_EQ(letting.Position(), plain.Position()) << steps;
    a = plain.Get(kOpGetNext);
    ASSERT_TRUE(LetGoOfPages(letting.position.data()));
    b = letting.Get(kOpGetNext);
    ++steps;
  }
  // One step per record given, so all 600 were walked.
  EXPECT_EQ(steps, records.size());
  EXPECT_EQ(b, a);
  // Past the end, as the plain walk.
  EXPECT_EQ(letting.Get(kOpGetNext), plain.Get(kOpGetNext));

  // A salvage comes back to its pages: they stay.
  Caller salvaged;
  ASSERT_EQ(salvaged.Open(path, kOpenSalvage), kStatusOk);
  EXPECT_FALSE(LetGoOfPages(salvaged.position.data()));
}

TEST(GetTest, GetPositionNamesTheCurrentRecordAndMovesNothing) {
  TempDir dir;
  std::vector<std::string> records;
  for (int i = 0; i < 600; ++i)
    records.push_back(PartRecord(Vehicle(i % 40), "", i));
  std::string path =
      WriteFixtureFile(dir, "POS.DAT", PartSpec(true), records, {PhysicalOrder::kShuffled, 3});
  Caller caller;
  ASSERT_EQ(caller.Open(path), kStatusOk);
  // No current record yet, so Get Position is refused.
  EXPECT_EQ(caller.Get(kOpGetPosition), kStatusInvalidPositioning);

  // Every record of the walk has its own address, and asking for it does not move the walk.
  std::vector<std::string> walked;
  std::vector<std::vector<std::uint8_t>> addresses;
  std::int16_t status = caller.Get(kOpGetFirst);
  while (status == kStatusOk) {
    walked.push_back(std::string(caller.record.begin(), caller.record.end()));
    ASSERT_EQ(caller.Get(kOpGetPosition), kStatusOk);
    // Get Position answers with a four-byte address in the data buffer.
    ASSERT_EQ(caller.dataLength, 4);
    addresses.push_back(caller.record);
    status = caller.Get(kOpGetNext);
  }
  EXPECT_EQ(status, kStatusEndOfFile);
  EXPECT_EQ(walked, SortedByKey0(records));
  std::vector<std::vector<std::uint8_t>> unique = addresses;
  std::sort(unique.begin(), unique.end());
  // After sorting, std::unique returns end only when no two adjacent addresses are equal, meaning
  // all 600 addresses differ.
  EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
  EXPECT_EQ(caller.Get(kOpGetPosition), kStatusInvalidPositioning);  // past the end

  // A record reached by Get Greater or Equal has the address the walk saw for it.
  caller.key.assign(255, ' ');
  std::string wanted = Vehicle(17);
  std::copy(wanted.begin(), wanted.end(), caller.key.begin());
  ASSERT_EQ(caller.Get(kOpGetGreaterOrEqual), kStatusOk);
  // The tag makes every record distinct, so this finds the one walked record the search reached.
  auto at = std::find(walked.begin(), walked.end(),
                      std::string(caller.record.begin(), caller.record.end()));
  ASSERT_NE(at, walked.end());
  ASSERT_EQ(caller.Get(kOpGetPosition), kStatusOk);
  EXPECT_EQ(caller.record, addresses[static_cast<std::size_t>(at - walked.begin())]);

  // A three-byte data buffer cannot hold the four-byte address.
  EXPECT_EQ(caller.Get(kOpGetPosition, 0, 3), kStatusDataBufferLength);
}

}  // namespace
}  // namespace wl::btrieve
