// A file cut short (an incomplete copy) still opens and counts what its header counts; reads
// that need a page it lost answer 2 saying so, and salvage gives every record on the pages
// that are left.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "btrieve_test_support.h"
#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/bytes.h"
#include "platform/btrieve/file_layout.h"
#include "platform/btrieve/salvage.h"
#include "platform/btrieve/status.h"
#include "util/bytes.h"

namespace wl::btrieve {
namespace {

using fixture::FileFormat;
using testing::Caller;
using testing::TempDir;
using testing::WriteBytes;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPage = 512;
constexpr int kRecords = 400;

// Key 0 with linked duplicates, key 1 unique; records placed in scattered order, so the pages
// a cut takes hold records from all over key 0's order.
Bytes Build(FileFormat format) {
  return testing::LinkedDuplicateFile(7, format);
}

// The records whose slot lies wholly in the first `size` bytes of the clean file (a record's
// bytes appear nowhere else in these files: the index holds keys only), sorted.
std::vector<std::string> RecordsWithin(const Bytes& clean, std::size_t size) {
  std::vector<std::string> out;
  for (const std::string& record : testing::LinkedDuplicateRecords()) {
    const Bytes wanted(record.begin(), record.end());
    auto at = std::search(clean.begin(), clean.end(), wanted.begin(), wanted.end());
    EXPECT_NE(at, clean.end());
    if (static_cast<std::size_t>(at - clean.begin()) + record.size() <= size) out.push_back(record);
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CutFileTest, ACutFileOpensCountsItsHeaderAndNamesTheCutWhereAReadNeedsALostPage) {
  const struct {
    FileFormat format;
    double keep;       // the part of the file left
    std::size_t less;  // and bytes less than that
  } cuts[] = {{FileFormat::kV5, 0.5, 0}, {FileFormat::kV5, 0.8, 100}, {FileFormat::kV5, 0.2, 0},
              {FileFormat::kV6, 0.5, 0}, {FileFormat::kV6, 0.8, 100}, {FileFormat::kV6, 0.3, 0}};
  for (const auto& cut : cuts) {
    const Bytes clean = Build(cut.format);
    const std::uint32_t wholePages = static_cast<std::uint32_t>(clean.size() / kPage);
    const std::size_t size = static_cast<std::size_t>(wholePages * cut.keep) * kPage - cut.less;
    const std::uint32_t held = static_cast<std::uint32_t>(size / kPage);
    SCOPED_TRACE((cut.format == FileFormat::kV6 ? "6.x, " : "5.x, ") + std::to_string(size) +
                 " of " + std::to_string(clean.size()) + " bytes");
    const Bytes bytes(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(size));

    BtrieveFile::OpenResult opened = BtrieveFile::FromBytes(bytes);
    ASSERT_EQ(opened.status, kStatusOk) << opened.reason;
    const std::string reason = opened.file->CutReason();
    const std::string tail = ", the file holds " + std::to_string(held);
    EXPECT_EQ(reason.rfind("cut short: the header names ", 0), 0u) << reason;
    EXPECT_EQ(reason.substr(reason.size() - std::min(reason.size(), tail.size())), tail) << reason;
    if (cut.format == FileFormat::kV5) {
      EXPECT_EQ(reason, "cut short: the header names " + std::to_string(wholePages) +
                            " pages, the file holds " + std::to_string(held));
    }

    TempDir dir;
    const std::string path = WriteBytes(dir, "CUT.DAT", bytes);
    Caller caller;
    ASSERT_EQ(caller.Open(path), kStatusOk);
    std::vector<std::uint8_t> stat;
    EXPECT_EQ(caller.Stat(&stat, 64), kStatusOk);
    EXPECT_EQ(util::ReadU32(stat.data() + 6), static_cast<std::uint32_t>(kRecords));
    for (int key : {0, 1}) {
      std::int16_t status = 0;
      std::size_t reached = testing::WalkKey(caller, key, &status).size();
      EXPECT_EQ(status, kStatusIoError) << "key " << key;
      EXPECT_LT(reached, static_cast<std::size_t>(kRecords));
      DamageFacts facts;
      ASSERT_TRUE(DamageFactsOf(caller.position.data(), &facts));
      EXPECT_EQ(facts.lastReason, reason) << "key " << key;
      ASSERT_FALSE(facts.pages.empty());
      EXPECT_GE(facts.pages.back(), cut.format == FileFormat::kV5 ? held : 1u);
    }

    // Salvage gives every record on the pages left, and counts the lost pages as damaged.
    const std::vector<std::string> expected = RecordsWithin(clean, size);
    ASSERT_GT(expected.size(), 0u);
    // (The fixture puts the index after the data: a small cut takes index pages only.)
    if (cut.keep <= 0.5) {
      EXPECT_LT(expected.size(), static_cast<std::size_t>(kRecords));
    }
    SalvagedFile salvaged(*opened.file);
    std::vector<std::string> got;
    std::vector<std::uint8_t> record;
    for (std::size_t place = 0; place < salvaged.Size(); ++place) {
      salvaged.ReadRecord(place, &record);
      got.emplace_back(record.begin(), record.end());
    }
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ(salvaged.Counts().claimedRecords, static_cast<std::uint32_t>(kRecords));
    if (cut.format == FileFormat::kV5) {
      EXPECT_EQ(salvaged.Counts().damagedPages, wholePages - held);
    } else {
      // 6.x knows from its allocation table which lost pages held data.
      EXPECT_EQ(salvaged.Counts().damagedPages > 0, expected.size() < kRecords);
    }

    ASSERT_EQ(caller.Open(path, kOpenSalvage), kStatusOk);
    EXPECT_EQ(caller.Stat(&stat, 64), kStatusOk);
    EXPECT_EQ(util::ReadU32(stat.data() + 6), static_cast<std::uint32_t>(expected.size()));
    DamageFacts facts;
    ASSERT_TRUE(DamageFactsOf(caller.position.data(), &facts));
    EXPECT_EQ(facts.skippedPages.size(),
              std::min<std::uint64_t>(salvaged.Counts().damagedPages, DamageFacts::kMaxPages));
    if (cut.format == FileFormat::kV5) {
      EXPECT_EQ(facts.skippedPages.front(), held);
    }
  }
}

TEST(CutFileTest, OnlyACountTheWholeFileCouldNotHoldIsRefusedByStat) {
  for (FileFormat format : {FileFormat::kV5, FileFormat::kV6}) {
    SCOPED_TRACE(format == FileFormat::kV6 ? "6.x" : "5.x");
    Bytes bytes = Build(format);
    bytes.resize(bytes.size() / 2 / kPage * kPage);
    const std::uint32_t fcrs = format == FileFormat::kV6 ? 2 : 1;
    TempDir dir;
    Caller caller;
    std::vector<std::uint8_t> stat;
    // More records than the cut file could hold, fewer than the whole one: the header's count.
    for (std::uint32_t copy = 0; copy < fcrs; ++copy)
      WriteSwapped32(bytes.data() + copy * kPage + layout::kFcrRecordCount, 500);
    ASSERT_EQ(caller.Open(WriteBytes(dir, "SOME.DAT", bytes)), kStatusOk);
    EXPECT_EQ(caller.Stat(&stat, 64), kStatusOk);
    EXPECT_EQ(util::ReadU32(stat.data() + 6), 500u);
    // More than even the whole file's pages could hold.
    for (std::uint32_t copy = 0; copy < fcrs; ++copy)
      WriteSwapped32(bytes.data() + copy * kPage + layout::kFcrRecordCount, 0x01000000);
    ASSERT_EQ(caller.Open(WriteBytes(dir, "MANY.DAT", bytes)), kStatusOk);
    EXPECT_EQ(caller.Stat(&stat, 64), kStatusIoError);
    DamageFacts facts;
    ASSERT_TRUE(DamageFactsOf(caller.position.data(), &facts));
    EXPECT_EQ(facts.pages, std::vector<std::uint32_t>{0});
    EXPECT_NE(facts.lastReason.find("the header counts 16777216 records"), std::string::npos)
        << facts.lastReason;
  }
}

}  // namespace
}  // namespace wl::btrieve
