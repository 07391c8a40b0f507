#pragma once

// Helpers shared by the record manager's tests: a scratch directory, a caller that owns a
// position block the way the legacy layer does, and a SHA-256 for the samples' digests.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/btrieve/btrcall.h"
#include "tools/btrieve-fixture/btrieve_fixture.h"

namespace wl::btrieve::testing {

// A fresh directory under /tmp, removed with everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// One open file as a program sees it: its position block and the buffers of each call.
class Caller {
 public:
  // Opens `path` (blank padded to 128 bytes like the legacy layer) into this block, in open
  // mode `mode`.
  std::int16_t Open(const std::string& path, std::int16_t mode = kOpenNormal);
  std::int16_t Stat(std::vector<std::uint8_t>* block, std::int16_t length = 48);
  // Get First, Get Next or Get Greater or Equal; `key` holds the search key for the latter
  // and receives the record's key.
  std::int16_t Get(std::int16_t operation, int keyNumber = 0, std::int16_t room = 4096);
  // Get Position: the current record's address, or -1 when the call does not answer 0.
  std::int64_t Position();

  std::vector<std::uint8_t> position = std::vector<std::uint8_t>(kPositionBlockSize, 0);
  std::vector<std::uint8_t> record;  // what the last Get returned (data length bytes)
  std::vector<std::uint8_t> data;    // the whole data buffer of the last Get
  std::vector<std::uint8_t> key = std::vector<std::uint8_t>(255, ' ');
  std::int16_t dataLength = 0;
};

// Every record in key order through BTRCALL; `status` receives the closing status.
std::vector<std::string> WalkKey(Caller& caller, int keyNumber, std::int16_t* status);

// Where page `page` (a number a reference may name; a 6.x type byte is ignored) lies in the
// bytes of a file: 5.x pages are physical, 6.x ones go through the active copy of the first
// allocation table (enough for the small files of the tests).
std::size_t PageOffset(const std::vector<std::uint8_t>& bytes, std::uint32_t page,
                       std::uint32_t pageSize);

std::string Sha256Hex(const std::string& text);
std::string HexLine(const std::vector<std::uint8_t>& bytes);

// 400 records of 40 bytes: key 0, bytes 0-23, takes 40 values of ten records each (linked
// duplicates); key 1, bytes 24-27, is the record's number as a unique integer. At 512-byte
// pages both keys take two index levels.
std::vector<std::string> LinkedDuplicateRecords();
fixture::FileSpec LinkedDuplicateSpec();
// Those records in that file, placed in the scattered order of `seed`; fails the test on a
// writer error.
std::vector<std::uint8_t> LinkedDuplicateFile(
    std::uint32_t seed, fixture::FileFormat format = fixture::FileFormat::kV5);

// Writes `bytes` into `dir` as `name` and answers its path.
std::string WriteBytes(const TempDir& dir, const std::string& name,
                       const std::vector<std::uint8_t>& bytes);

// Writes a fixture into `dir` and answers its path; fails the test on a writer error.
std::string WriteFixtureFile(const TempDir& dir, const std::string& name,
                             const fixture::FileSpec& spec, const std::vector<std::string>& records,
                             const fixture::WriteOptions& options = {});

}  // namespace wl::btrieve::testing
