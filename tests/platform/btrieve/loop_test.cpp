// Walks that come back to where they have been: an index page entered again or a record passed
// again ends the walk with status 2 before any record is given twice, while each new Get First
// or Get Greater or Equal starts afresh.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "btrieve_test_support.h"
#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/bytes.h"
#include "platform/btrieve/cursor.h"
#include "platform/btrieve/file_layout.h"
#include "platform/btrieve/status.h"

namespace wl::btrieve {
namespace {

using fixture::FileFormat;
using testing::Caller;
using testing::PageOffset;
using testing::TempDir;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPage = 512;
constexpr int kRecords = 400;

// Key 0: 40 values of ten records each, linked duplicates; key 1: a unique integer. Both keys
// take two index levels at 512-byte pages.
Bytes Build(FileFormat format) {
  return testing::LinkedDuplicateFile(5, format);
}

struct WalkResult {
  std::int16_t status = 0;
  std::vector<std::uint32_t> addresses;  // in the order given
  std::string reason;
};

WalkResult Walk(const Bytes& bytes, int key) {
  WalkResult result;
  BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(bytes);
  EXPECT_EQ(opened.status, kStatusOk) << opened.reason;
  if (!opened.file) return result;
  Cursor cursor(*opened.file, key);
  result.status = cursor.First();
  while (result.status == kStatusOk) {
    result.addresses.push_back(cursor.Address());
    result.status = cursor.Next();
  }
  result.reason = cursor.Damage().reason;
  return result;
}

bool AllDistinct(const std::vector<std::uint32_t>& addresses) {
  return std::set<std::uint32_t>(addresses.begin(), addresses.end()).size() == addresses.size();
}

std::uint32_t Root(const Bytes& bytes, int key) {
  BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(bytes);
  return opened.file ? opened.file->Facts().keys[static_cast<std::size_t>(key)].root : kNoPointer;
}

// Where the slot of the record at `address` lies in the bytes.
std::size_t SlotOffset(const Bytes& bytes, std::uint32_t address) {
  return PageOffset(bytes, address / kPage, kPage) + address % kPage;
}

// One way to make a walk come back, with the words its reason must hold.
struct Loop {
  const char* what;
  int key;
  void (*apply)(Bytes& bytes, const std::vector<std::uint32_t>& cleanWalk);
  const char* reason;
};

const Loop kLoops[] = {
    // The root's last child made its first: the first leaf comes round again after the others.
    {"a child leading back to a page already walked", 1,
     [](Bytes& b, const std::vector<std::uint32_t>&) {
       std::uint8_t* root = b.data() + PageOffset(b, Root(b, 1), kPage);
       WriteSwapped32(root + layout::kIndexLastChild,
                      ReadSwapped32(root + layout::kIndexFirstChild));
     },
     "which this walk has already entered"},
    // A leaf's child pointing up to the root.
    {"a leaf pointing back to the root", 1,
     [](Bytes& b, const std::vector<std::uint32_t>&) {
       const std::uint32_t root = Root(b, 1);
       const std::uint32_t leaf =
           ReadSwapped32(b.data() + PageOffset(b, root, kPage) + layout::kIndexFirstChild);
       WriteSwapped32(b.data() + PageOffset(b, leaf, kPage) + layout::kIndexLastChild, root);
     },
     "which this walk has already entered"},
    // Two entries of a unique key naming one record.
    {"an entry naming a record already given", 1,
     [](Bytes& b, const std::vector<std::uint32_t>&) {
       const std::uint32_t root = Root(b, 1);
       const std::uint32_t leaf =
           ReadSwapped32(b.data() + PageOffset(b, root, kPage) + layout::kIndexFirstChild);
       std::uint8_t* entries = b.data() + PageOffset(b, leaf, kPage) + layout::kIndexEntries;
       const std::uint32_t entrySize = 4 + 8;
       WriteSwapped32(entries + entrySize + 4, ReadSwapped32(entries + 4));
     },
     "which this walk has already passed"},
    // The third record of the first duplicate chain pointing on to the first.
    {"a duplicate chain looping back", 0,
     [](Bytes& b, const std::vector<std::uint32_t>& walk) {
       BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(b);
       const std::uint16_t pair = opened.file->Facts().keys[0].dupOffset;
       WriteSwapped32(b.data() + SlotOffset(b, walk[2]) + pair + 4, walk[0]);
     },
     "which this walk has already passed"},
};

TEST(LoopTest, AWalkThatComesBackEndsWithDamageBeforeGivingARecordTwice) {
  for (FileFormat format : {FileFormat::kV5, FileFormat::kV6}) {
    const Bytes clean = Build(format);
    for (const Loop& loop : kLoops) {
      SCOPED_TRACE(std::string(loop.what) + (format == FileFormat::kV6 ? ", 6.x" : ", 5.x"));
      const WalkResult reference = Walk(clean, loop.key);
      ASSERT_EQ(reference.status, kStatusEndOfFile);
      ASSERT_EQ(reference.addresses.size(), static_cast<std::size_t>(kRecords));
      Bytes bytes = clean;
      loop.apply(bytes, reference.addresses);
      const WalkResult walk = Walk(bytes, loop.key);
      EXPECT_EQ(walk.status, kStatusIoError);
      EXPECT_TRUE(AllDistinct(walk.addresses));
      EXPECT_LE(walk.addresses.size(), reference.addresses.size());
      EXPECT_NE(walk.reason.find(loop.reason), std::string::npos) << walk.reason;
    }
  }
}

// The walks a conversion makes: one Get Greater or Equal and a few Get Next per event, on the
// same position block, thousands of times, and whole walks of other keys in between.
TEST(LoopTest, EachGetFirstOrGreaterOrEqualStartsAFreshWalk) {
  for (FileFormat format : {FileFormat::kV5, FileFormat::kV6}) {
    TempDir dir;
    Caller caller;
    ASSERT_EQ(caller.Open(WriteBytes(dir, "FILE.DAT", Build(format))), kStatusOk);
    for (int round = 0; round < 3000; ++round) {
      std::fill(caller.key.begin(), caller.key.end(), ' ');
      const std::string value = "KEY" + std::to_string(1000 + round % 40);
      std::copy(value.begin(), value.end(), caller.key.begin());
      ASSERT_EQ(caller.Get(kOpGetGreaterOrEqual, 0), kStatusOk) << round;
      for (int step = 0; step < 3; ++step)
        ASSERT_EQ(caller.Get(kOpGetNext, 0), kStatusOk) << round;
      if (round % 1000 == 0) {
        std::int16_t status = 0;
        EXPECT_EQ(testing::WalkKey(caller, 1, &status).size(), static_cast<std::size_t>(kRecords));
        EXPECT_EQ(status, kStatusEndOfFile);
        EXPECT_EQ(testing::WalkKey(caller, 0, &status).size(), static_cast<std::size_t>(kRecords));
        EXPECT_EQ(status, kStatusEndOfFile);
      }
    }
    DamageFacts facts;
    ASSERT_TRUE(DamageFactsOf(caller.position.data(), &facts));
    EXPECT_EQ(facts.damagedReads, 0u);
    EXPECT_TRUE(facts.pages.empty());
    EXPECT_TRUE(facts.lastReason.empty());
  }
}

TEST(LoopTest, TheDamageFactsNameThePageOnceAndTheLastReason) {
  for (FileFormat format : {FileFormat::kV5, FileFormat::kV6}) {
    SCOPED_TRACE(format == FileFormat::kV6 ? "6.x" : "5.x");
    Bytes bytes = Build(format);
    kLoops[0].apply(bytes, {});
    const std::uint32_t root = Root(bytes, 1) & layout::kPageNumberMask;
    TempDir dir;
    const std::string path = WriteBytes(dir, "LOOP.DAT", bytes);

    Caller caller;
    DamageFacts facts;
    EXPECT_FALSE(DamageFactsOf(caller.position.data(), &facts)) << "not opened yet";
    ASSERT_EQ(caller.Open(path), kStatusOk);
    // Each walk meets the loop again; the same walk twice gives the same records.
    std::int16_t status = 0;
    const std::vector<std::string> first = testing::WalkKey(caller, 1, &status);
    EXPECT_EQ(status, kStatusIoError);
    EXPECT_EQ(testing::WalkKey(caller, 1, &status), first);
    EXPECT_EQ(status, kStatusIoError);
    EXPECT_EQ(testing::WalkKey(caller, 0, &status).size(), static_cast<std::size_t>(kRecords));

    ASSERT_TRUE(DamageFactsOf(caller.position.data(), &facts));
    EXPECT_EQ(facts.damagedReads, 2u);
    EXPECT_EQ(facts.pages, std::vector<std::uint32_t>{root});  // the page holding the pointer
    EXPECT_EQ(facts.pageTotal, 1u);
    EXPECT_NE(
        facts.lastReason.find("key 1: page " + std::to_string(root) + " points back to index page"),
        std::string::npos)
        << facts.lastReason;
    EXPECT_TRUE(facts.skippedPages.empty());

    // Opened again into the same block, the file starts with no damage met.
    ASSERT_EQ(caller.Open(path), kStatusOk);
    ASSERT_TRUE(DamageFactsOf(caller.position.data(), &facts));
    EXPECT_EQ(facts.damagedReads, 0u);
  }
}

}  // namespace
}  // namespace wl::btrieve
