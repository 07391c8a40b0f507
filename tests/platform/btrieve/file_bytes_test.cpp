// A file read through a few buffers, far fewer than its extents, reads exactly as the file
// held whole in memory: every walk, search and salvage, with the pages cursors stand on kept
// while others come and go, and a page read again checked again.

#include "platform/btrieve/file_bytes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "btrieve_test_support.h"
#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/cursor.h"
#include "platform/btrieve/file_layout.h"
#include "platform/btrieve/salvage.h"
#include "platform/btrieve/status.h"
#include "util/unique_fd.h"

namespace wl::btrieve {
namespace {

using fixture::FileFormat;
using fixture::FileSpec;
using fixture::KeySpec;
using fixture::SegmentSpec;
using testing::TempDir;

constexpr std::size_t kFewExtents = 4 * FileBytes::kExtentSize;

struct Layout {
  const char* name;
  FileFormat format;
  std::uint16_t pageSize;
  bool variable;
  // Records placed in key order, so that a walk reads the file in file order (and gives back
  // the buffers it passes); otherwise scattered.
  bool inKeyOrder = false;
};

// Key 0: a text of twelve with eight records per value (linked duplicates); key 1: the
// record's number, unique. Placed in scattered order, so a walk in key order lands all over
// the file, unless the layout asks for key order.
std::vector<std::uint8_t> ScatteredFile(const Layout& layout, int count) {
  FileSpec spec;
  spec.pageSize = layout.pageSize;
  spec.recordLength = 100;
  spec.variableLength = layout.variable;
  spec.keys.push_back(KeySpec{{SegmentSpec{0, 12, KeyType::kString}}, true, false, false});
  spec.keys.push_back(KeySpec{{SegmentSpec{20, 4, KeyType::kUnsignedBinary}}, false, false, false});
  std::vector<std::string> records;
  for (int i = 0; i < count; ++i) {
    std::string record(100, '.');
    char text[16];
    std::snprintf(text, sizeof text, "V%011d",
                  layout.inKeyOrder ? i / 8 : (i * 7919) % (count / 8));
    record.replace(0, 12, text);
    for (std::size_t b = 0; b < 4; ++b)
      record[20 + b] = static_cast<char>((i >> (8 * b)) & 0xFF);
    if (layout.variable) record += std::string(static_cast<std::size_t>(i % 300), 'a' + i % 26);
    records.push_back(record);
  }
  std::vector<std::uint8_t> bytes;
  fixture::FixtureStatus status = fixture::BuildFixture(
      spec, records,
      {layout.inKeyOrder ? fixture::PhysicalOrder::kInsertion : fixture::PhysicalOrder::kShuffled,
       5, layout.format},
      &bytes);
  EXPECT_TRUE(status.ok) << status.message;
  return bytes;
}

// The record a cursor stands on and its key, or the status it answered.
std::string Step(const BtrieveFile& file, Cursor& cursor, std::int16_t status) {
  if (status != kStatusOk) return "status " + std::to_string(status);
  std::vector<std::uint8_t> record;
  std::int16_t read = file.ReadRecord(cursor.Slot(), &record);
  std::vector<std::uint8_t> key(file.Facts().keys[static_cast<std::size_t>(cursor.Key())].length);
  cursor.CopyKeyValue(key.data());
  return std::to_string(read) + ":" + std::string(key.begin(), key.end()) + ":" +
         std::string(record.begin(), record.end());
}

TEST(FileBytesTest, AFileReadThroughAFewBuffersReadsAsTheWholeFile) {
  const Layout layouts[] = {
      {"5.x, 1024-byte pages", FileFormat::kV5, 1024, false},
      {"6.x, 4096-byte pages", FileFormat::kV6, 4096, false},
      {"6.x, 1536-byte pages, variable", FileFormat::kV6, 1536, true},
      {"5.x, 3072-byte pages, variable", FileFormat::kV5, 3072, true},
      {"5.x, 1024-byte pages, in key order", FileFormat::kV5, 1024, false, true},
      {"6.x, 1536-byte pages, variable, in key order", FileFormat::kV6, 1536, true, true},
  };
  TempDir dir;
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const std::vector<std::uint8_t> bytes = ScatteredFile(layout, 16000);
    ASSERT_GT(bytes.size(), kFewExtents + kFewExtents / 4) << "the file must not fit the buffers";
    const std::string path = testing::WriteBytes(dir, "WL03.TBL", bytes);
    BtrieveFile::OpenResult whole = BtrieveFile::FromBytes(bytes);
    BtrieveFile::OpenResult few = BtrieveFile::Open(path, kFewExtents);
    ASSERT_EQ(whole.status, kStatusOk) << whole.reason;
    ASSERT_EQ(few.status, kStatusOk) << few.reason;

    // Two cursors in turn, each in its own key order: every step of one reads pages that
    // push out those the other does not stand on.
    Cursor wholeByName(*whole.file, 0), wholeByNumber(*whole.file, 1);
    Cursor fewByName(*few.file, 0), fewByNumber(*few.file, 1);
    std::int16_t a = wholeByName.First(), b = wholeByNumber.First();
    std::int16_t c = fewByName.First(), d = fewByNumber.First();
    std::size_t steps = 0;
    std::size_t mostHeld = 0;
    while (a == kStatusOk || b == kStatusOk) {
      ASSERT_EQ(Step(*few.file, fewByName, c), Step(*whole.file, wholeByName, a)) << steps;
      ASSERT_EQ(Step(*few.file, fewByNumber, d), Step(*whole.file, wholeByNumber, b)) << steps;
      mostHeld = std::max(mostHeld, few.file->MemoryHeld());
      // Letting go of every page no cursor stands on changes no step: they are read again.
      if (steps % 1000 == 999) {
        few.file->LetGoOfPages();
        EXPECT_LE(few.file->MemoryHeld(), 8 * FileBytes::kExtentSize) << steps;
      }
      if (a == kStatusOk) {
        a = wholeByName.Next();
        c = fewByName.Next();
      }
      if (b == kStatusOk) {
        b = wholeByNumber.Next();
        d = fewByNumber.Next();
      }
      ++steps;
    }
    EXPECT_EQ(a, kStatusEndOfFile);
    EXPECT_EQ(c, kStatusEndOfFile);
    EXPECT_EQ(d, kStatusEndOfFile);
    EXPECT_EQ(steps, 16000u);
    // The bound, and a buffer for each page the cursors hold past it at most.
    EXPECT_LE(mostHeld, kFewExtents + 8 * FileBytes::kExtentSize);

    // Searches land where they land in the whole file.
    for (std::uint32_t number : {0u, 1u, 12345u, 15999u, 16000u}) {
      std::uint8_t key[4] = {static_cast<std::uint8_t>(number),
                             static_cast<std::uint8_t>(number >> 8),
                             static_cast<std::uint8_t>(number >> 16), 0};
      EXPECT_EQ(Step(*few.file, fewByNumber, fewByNumber.SeekGreaterOrEqual(key)),
                Step(*whole.file, wholeByNumber, wholeByNumber.SeekGreaterOrEqual(key)))
          << number;
    }

    // Salvage keeps addresses, not pages: the same records in the same order.
    const SalvagedFile wholeSalvage(*whole.file);
    const SalvagedFile fewSalvage(*few.file);
    ASSERT_EQ(fewSalvage.Size(), wholeSalvage.Size());
    EXPECT_EQ(fewSalvage.Counts().damagedRecords, 0u);
    std::vector<std::uint8_t> expected, got;
    for (std::size_t place = 0; place < wholeSalvage.Size(); ++place) {
      ASSERT_EQ(fewSalvage.AddressAt(place), wholeSalvage.AddressAt(place)) << place;
      ASSERT_TRUE(wholeSalvage.ReadRecord(place, &expected));
      ASSERT_TRUE(fewSalvage.ReadRecord(place, &got));
      ASSERT_EQ(got, expected) << place;
    }
    EXPECT_LE(few.file->MemoryHeld(), kFewExtents + 8 * FileBytes::kExtentSize);
  }
}

// A page read again after its buffer went to other pages is read as the file now is, and
// checked again; a page kept in memory stays as it was read.
TEST(FileBytesTest, APageReadAgainIsCheckedAgain) {
  const Layout layout{"5.x, 512-byte pages", FileFormat::kV5, 512, false};
  const std::vector<std::uint8_t> bytes = ScatteredFile(layout, 20000);
  struct Case {
    const char* name;
    std::size_t bound;
    std::uint32_t near;  // the page is the first data page from here on
    // Every other page is then read from the first on, else from the last down to page 1024,
    // past the extent of the page (a run against file order, which gives back no buffer).
    bool inFileOrder;
    bool stillADataPage;
  };
  const Case cases[] = {
      {"its buffer went to other pages", kFewExtents, 1, false, false},
      {"the file fits its buffers", FileBytes::kResidentLimit, 1, false, true},
      // A read in file order gives back the buffers it has left behind, whatever the bound.
      {"a read in file order went past it", FileBytes::kResidentLimit, 2048, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = testing::WriteBytes(dir, "WL02.TBL", bytes);
    BtrieveFile::OpenResult open = BtrieveFile::Open(path, c.bound);
    ASSERT_EQ(open.status, kStatusOk) << open.reason;
    const BtrieveFile& file = *open.file;
    const std::uint32_t pages = file.Facts().pageCount;
    ASSERT_GT(pages, 4096u) << "the file must span many extents";
    std::uint32_t page = c.near;
    while (page < c.near + 64 && file.DataPage(page) == nullptr)
      ++page;
    ASSERT_LT(page, c.near + 64);
    // Every other page once: far more than the few buffers hold.
    for (std::uint32_t i = 1; i < pages; ++i) {
      const std::uint32_t other = c.inFileOrder ? i : pages - i;
      if (!c.inFileOrder && other < 1024) break;
      if (other < page || other >= page + 64) (void)file.DataPage(other);
    }
    // Memory does not grow with a file read in file order: a few reads' worth of its 10 MB.
    if (c.inFileOrder) {
      EXPECT_LE(file.MemoryHeld(), 8 * FileBytes::kReadAhead * FileBytes::kExtentSize);
    }
    {
      // The page no longer names itself.
      util::UniqueFd fd(::open(path.c_str(), O_RDWR));
      ASSERT_TRUE(fd);
      const std::uint8_t junk[4] = {0x7F, 0x7F, 0x7F, 0x7F};
      ASSERT_EQ(
          ::pwrite(fd.Get(), junk, 4, static_cast<off_t>(page) * 512 + layout::kPageReference), 4);
    }
    EXPECT_EQ(file.DataPage(page) != nullptr, c.stillADataPage);
  }
}

}  // namespace
}  // namespace wl::btrieve
