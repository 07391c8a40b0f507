// An old file that another program shortens, extends or rewrites while it is open: every
// read answers a record of the file or a status, and no signal ends the process.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "btrieve_test_support.h"
#include "platform/btrieve/btrieve_file.h"
#include "platform/btrieve/file_bytes.h"
#include "platform/btrieve/status.h"
#include "util/unique_fd.h"

namespace wl::btrieve {
namespace {

using fixture::FileSpec;
using fixture::KeySpec;
using fixture::SegmentSpec;
using testing::Caller;
using testing::TempDir;
using testing::WriteFixtureFile;

constexpr std::uint16_t kRecordLength = 60;

// 600 records scattered over many pages, a two-level tree per key, one key with duplicates.
std::vector<std::string> Records() {
  std::vector<std::string> records;
  for (int i = 0; i < 600; ++i) {
    std::string record(kRecordLength, ' ');
    record.replace(0, 8, "VEH" + std::to_string(10000 + (i * 37) % 150));
    record.replace(24, 6, std::to_string(100000 + i));
    records.push_back(record);
  }
  return records;
}

std::string WriteFile(const TempDir& dir) {
  FileSpec spec;
  spec.pageSize = 512;
  spec.recordLength = kRecordLength;
  spec.keys.push_back(KeySpec{{SegmentSpec{0, 24, KeyType::kString}}, true, false, false});
  spec.keys.push_back(KeySpec{{SegmentSpec{24, 6, KeyType::kString}}, false, false, false});
  return WriteFixtureFile(dir, "WL03.TBL", spec, Records(),
                          {fixture::PhysicalOrder::kShuffled, 3, fixture::FileFormat::kV5});
}

// Walks both keys and searches once; answers the first thing wrong, or "" when every read
// answered 0 with a record of the file as it was at open, 9 at the end, or 2.
std::string ReadEverything(Caller& caller, const std::vector<std::string>& byKey0,
                           const std::vector<std::string>& byKey1) {
  const std::vector<std::string>* expected[] = {&byKey0, &byKey1};
  for (int k = 0; k < 2; ++k) {
    std::size_t at = 0;
    std::int16_t status = caller.Get(kOpGetFirst, k);
    while (status == kStatusOk) {
      std::string got(caller.record.begin(), caller.record.end());
      if (at >= expected[k]->size() || got != (*expected[k])[at]) {
        return "key " + std::to_string(k) + " record " + std::to_string(at) + " is not the file's";
      }
      ++at;
      status = caller.Get(kOpGetNext, k);
    }
    if (status != kStatusEndOfFile && status != kStatusIoError) {
      return "key " + std::to_string(k) + " ended with status " + std::to_string(status);
    }
  }
  const std::string wanted = "VEH10075";
  caller.key.assign(255, ' ');
  std::copy(wanted.begin(), wanted.end(), caller.key.begin());
  std::int16_t status = caller.Get(kOpGetGreaterOrEqual, 0);
  if (status != kStatusOk && status != kStatusIoError) {
    return "search answered " + std::to_string(status);
  }
  std::vector<std::uint8_t> block;
  status = caller.Stat(&block);
  if (status != kStatusOk && status != kStatusIoError) {
    return "stat answered " + std::to_string(status);
  }
  return "";
}

TEST(ChangingFileTest, AFileChangedAfterOpenNeverEndsTheProcess) {
  TempDir dir;
  const std::string path = WriteFile(dir);
  const std::vector<std::string> records = Records();
  std::vector<std::string> byKey0 = records;  // stable sort keeps duplicates in insertion order
  std::stable_sort(byKey0.begin(), byKey0.end(), [](const std::string& a, const std::string& b) {
    return a.compare(0, 24, b, 0, 24) < 0;
  });
  std::vector<std::string> byKey1 = records;
  std::sort(byKey1.begin(), byKey1.end(), [](const std::string& a, const std::string& b) {
    return a.compare(24, 6, b, 24, 6) < 0;
  });
  off_t size = 0;
  {
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    size = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
  }

  // Each change is made through a second handle of its own, as another program would.
  const struct {
    const char* name;
    std::function<bool(int fd)> change;
  } changes[] = {
      {"truncated to nothing", [](int fd) { return ::ftruncate(fd, 0) == 0; }},
      {"truncated to one page", [](int fd) { return ::ftruncate(fd, 512) == 0; }},
      {"truncated to half", [size](int fd) { return ::ftruncate(fd, size / 2) == 0; }},
      {"extended by 1 MiB", [size](int fd) { return ::ftruncate(fd, size + (1 << 20)) == 0; }},
      {"rewritten with other bytes",
       [size](int fd) {
         std::vector<char> junk(static_cast<std::size_t>(size), '\xA5');
         return ::pwrite(fd, junk.data(), junk.size(), 0) == static_cast<ssize_t>(junk.size());
       }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    // A signal in the child shows as a failed expectation here, not a dead test program.
    EXPECT_EXIT(
        {
          std::string problem;
          Caller caller;
          if (caller.Open(path) != kStatusOk) {
            problem = "open failed";
          } else {
            int fd = ::open(path.c_str(), O_RDWR);
            if (fd < 0 || !c.change(fd)) problem = "could not change the file";
            if (fd >= 0) ::close(fd);
          }
          if (problem.empty()) problem = ReadEverything(caller, byKey0, byKey1);
          std::fprintf(stderr, "%s", problem.empty() ? "all reads answered" : problem.c_str());
          std::_Exit(problem.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "all reads answered");
    WriteFile(dir);  // as it was, for the next change
  }
}

TEST(ChangingFileTest, BytesTheFileNoLongerHoldsAreMissingWithTheCause) {
  TempDir dir;
  const std::string path = WriteFile(dir);
  util::UniqueFd fd(::open(path.c_str(), O_RDONLY));
  ASSERT_TRUE(fd);
  const off_t size = ::lseek(fd.Get(), 0, SEEK_END);
  // The size measured at open is larger than what the file now holds, by more than an extent.
  const std::size_t measured = static_cast<std::size_t>(size) + FileBytes::kExtentSize + 4096;
  util::Result<FileBytes> bytes = FileBytes::Open(std::move(fd), measured);
  ASSERT_TRUE(bytes.ok()) << bytes.status().ToString();
  EXPECT_EQ(bytes->size(), measured);
  EXPECT_TRUE(bytes->Load(0, static_cast<std::size_t>(size)));
  // Past the file's end, in the extent that holds it and in one wholly gone.
  EXPECT_FALSE(bytes->Load(static_cast<std::size_t>(size) - 1, 2));
  EXPECT_NE(bytes->LoadFailure().find("shrank"), std::string::npos) << bytes->LoadFailure();
  EXPECT_FALSE(bytes->Load(measured - 1, 1));
  // Never past the size measured at open, whatever the file holds.
  EXPECT_FALSE(bytes->Load(measured, 1));
  EXPECT_FALSE(bytes->Load(1, measured));
  // What was read stays readable.
  EXPECT_TRUE(bytes->Load(0, 512));
}

// Pages are read when first needed: a page the file lost after open is not a page, and says
// why, while the pages read before stay as they were.
TEST(ChangingFileTest, APageLostAfterOpenIsMissingWithTheCause) {
  TempDir dir;
  FileSpec spec;
  spec.pageSize = 512;
  spec.recordLength = kRecordLength;
  spec.keys.push_back(KeySpec{{SegmentSpec{24, 6, KeyType::kString}}, false, false, false});
  std::vector<std::string> records;
  for (int i = 0; i < 9000; ++i) {
    std::string record(kRecordLength, ' ');
    record.replace(24, 6, std::to_string(100000 + i));
    records.push_back(record);
  }
  // Larger than two extents, so that most of it is not read at open.
  const std::string path =
      WriteFixtureFile(dir, "WL03.TBL", spec, records, {fixture::PhysicalOrder::kShuffled, 3});
  BtrieveFile::OpenResult open = BtrieveFile::Open(path);
  ASSERT_EQ(open.status, kStatusOk) << open.reason;
  const BtrieveFile& file = *open.file;
  const std::uint32_t pages = file.Facts().pageCount;
  ASSERT_GT(std::size_t{pages} * 512, 2 * FileBytes::kExtentSize);
  std::uint32_t early = 1;  // a data page in the first extent, read at open
  while (early < 64 && file.DataPage(early) == nullptr)
    ++early;
  ASSERT_LT(early, 64u);
  ASSERT_TRUE(file.CutReason().empty());
  {
    util::UniqueFd fd(::open(path.c_str(), O_RDWR));
    ASSERT_TRUE(fd);
    ASSERT_EQ(::ftruncate(fd.Get(), 512), 0);
  }
  const std::uint32_t late = pages - 1;
  EXPECT_EQ(file.DataPage(late), nullptr);
  EXPECT_TRUE(file.CutOff(late));
  EXPECT_NE(file.CutReason().find("shrank"), std::string::npos) << file.CutReason();
  EXPECT_NE(file.DataPage(early), nullptr);
  EXPECT_FALSE(file.CutOff(early));
  // The lost pages could have held records, and count as damaged.
  EXPECT_GT(file.DamagedPages(), 0u);
}

}  // namespace
}  // namespace wl::btrieve
