/*
 * Gives the Btrieve tests their shared helpers, most of them built around BTRCALL. Caller keeps
 * position, key, data, record and dataLength between calls, and each of its methods fills the
 * buffers one operation expects, so WalkKey can drive Get from the first key onward and read
 * record after every step. TempDir gives each test a folder under /tmp that is removed with it.
 * The fixture helpers build or write a 400-record file with repeated keys in shuffled physical
 * order, while PageOffset, HexLine and Sha256Hex let tests locate and compare the resulting bytes.
 */
#include "btrieve_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "platform/btrieve/file_layout.h"
#include "util/bytes.h"

namespace wl::btrieve::testing {

TempDir::TempDir() {
  char pattern[] = "/tmp/wl-btrieve-XXXXXX";
  char* made = ::mkdtemp(pattern);
  // If mkdtemp fails, path_ falls back to /tmp itself, which the destructor then refuses to
  // delete.
  path_ = made != nullptr ? made : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (path_ != "/tmp") std::filesystem::remove_all(path_, ignored);
}

std::int16_t Caller::Open(const std::string& path, std::int16_t mode) {
  // The path goes into 128 space-padded bytes with a zero in byte 128, so a longer path is cut at
  // 128 and a shorter one is followed by spaces, not a zero.
  std::vector<std::uint8_t> buffer(129, ' ');
  std::copy_n(path.begin(), std::min<std::size_t>(path.size(), 128), buffer.begin());
  buffer[128] = 0;
  std::vector<std::uint8_t> data(256, 0);
  std::int16_t length = 256;
  return BTRCALL(kOpOpen, position.data(), data.data(), &length, buffer.data(), 128, mode);
}

std::size_t PageOffset(const std::vector<std::uint8_t>& bytes, std::uint32_t page,
                       std::uint32_t pageSize) {
  page &= 0x00FFFFFFu;
  // An image that is empty or does not start with 'F' maps pages directly: page 5 of 512-byte
  // pages starts at byte 2560.
  if (bytes.empty() || bytes[0] != 'F') return std::size_t{page} * pageSize;
  // Entry p sits at table + 4*(p+1), so with 512-byte pages only pages 0 to 125 have an entry
  // inside the table's page.
  EXPECT_LT(page, pageSize / 4 - 2) << "beyond the first allocation table";
  const std::uint8_t* a = bytes.data() + 2 * std::size_t{pageSize};
  const std::uint8_t* b = a + pageSize;
  // Of the two tables at pages 2 and 3, the one whose 32-bit value at byte 4 is larger is used; a
  // tie picks the one at page 2.
  const std::uint8_t* table = util::ReadU32(b + 4) > util::ReadU32(a + 4) ? b : a;
  return std::size_t{layout::PatEntryPage(table + 4 * (page + 1))} * pageSize;
}

std::int64_t Caller::Position() {
  std::uint8_t address[4] = {};
  std::int16_t length = 4;
  std::vector<std::uint8_t> scratch(256, ' ');
  // The key buffer is scratch only; a nonzero status becomes -1, which no 32-bit position read
  // into the 64-bit result can equal.
  if (BTRCALL(kOpGetPosition, position.data(), address, &length, scratch.data(), 128, 0) != 0) {
    return -1;
  }
  return util::ReadU32(address);
}

std::int16_t Caller::Stat(std::vector<std::uint8_t>* block, std::int16_t length) {
  // After the call a test can look for 0xEE in those 16 extra bytes to see whether the reply ran
  // past length.
  block->assign(static_cast<std::size_t>(length) + 16, 0xEE);  // a guard after the block
  std::vector<std::uint8_t> statKey(256, ' ');
  // dataLength carries length in and the returned length out, for the caller to read afterwards.
  dataLength = length;
  return BTRCALL(kOpStat, position.data(), block->data(), &dataLength, statKey.data(), 255, 0);
}

std::int16_t Caller::Get(std::int16_t operation, int keyNumber, std::int16_t room) {
  data.assign(static_cast<std::size_t>(room), 0xCD);
  dataLength = room;
  std::int16_t status =
      BTRCALL(operation, position.data(), data.data(), &dataLength, key.data(),
              static_cast<std::int16_t>(key.size()), static_cast<std::int16_t>(keyNumber));
  // record keeps only the bytes the call reports; dataLength is read as unsigned 16 bits and
  // capped at the buffer, so -1 becomes 65535 and is cut to room.
  record.assign(
      data.begin(),
      data.begin() + std::min<std::size_t>(static_cast<std::uint16_t>(dataLength), data.size()));
  return status;
}

std::vector<std::string> WalkKey(Caller& caller, int keyNumber, std::int16_t* status) {
  std::vector<std::string> out;
  std::int16_t s = caller.Get(kOpGetFirst, keyNumber);
  // Any nonzero status ends the walk and is handed back through status, so the test can check
  // which status ended it.
  while (s == 0) {
    out.emplace_back(caller.record.begin(), caller.record.end());
    s = caller.Get(kOpGetNext, keyNumber);
  }
  *status = s;
  return out;
}

std::string HexLine(const std::vector<std::uint8_t>& bytes) {
  // Two lowercase digits per byte with no separator, so {0x0A, 0xFF} gives "0aff"; an empty vector
  // gives an empty text.
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

namespace {

std::uint32_t Rotate(std::uint32_t x, int n) {
  // n must lie in 1 to 31, since a shift by 32 is undefined; every call here passes 2 to 25.
  return (x >> n) | (x << (32 - n));
}

}  // namespace

std::string Sha256Hex(const std::string& text) {
  static const std::uint32_t kRoundConstants[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
      0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
      0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
      0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
      0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
      0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
      0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
      0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
      0xc67178f2};
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string message = text;
  // The padding appends 0x80, then zeros until the length is 56 modulo 64, then the bit count
  // big-endian: a 3-byte text grows to one 64-byte chunk, a 56-byte text to two.
  std::uint64_t bits = static_cast<std::uint64_t>(text.size()) * 8;
  message.push_back(static_cast<char>(0x80));
  while (message.size() % 64 != 56)
    message.push_back(0);
  for (int i = 7; i >= 0; --i)
    message.push_back(static_cast<char>(bits >> (8 * i)));
  for (std::size_t chunk = 0; chunk < message.size(); chunk += 64) {
    std::uint32_t w[64];
    for (int i = 0; i < 16; ++i) {
      const auto* p = reinterpret_cast<const unsigned char*>(message.data() + chunk + 4 * i);
      w[i] = (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) |
             (std::uint32_t{p[2]} << 8) | p[3];
    }
    for (int i = 16; i < 64; ++i) {
      std::uint32_t s0 = Rotate(w[i - 15], 7) ^ Rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
      std::uint32_t s1 = Rotate(w[i - 2], 17) ^ Rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t t1 = hh + (Rotate(e, 6) ^ Rotate(e, 11) ^ Rotate(e, 25)) +
                         ((e & f) ^ (~e & g)) + kRoundConstants[i] + w[i];
      std::uint32_t t2 =
          (Rotate(a, 2) ^ Rotate(a, 13) ^ Rotate(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      hh = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
  }
  char out[65];
  for (int i = 0; i < 8; ++i)
    std::snprintf(out + 8 * i, 9, "%08x", h[i]);
  return std::string(out, 64);
}

std::vector<std::string> LinkedDuplicateRecords() {
  std::vector<std::string> records;
  // (i*7)%40 runs through all 40 values in every 40 records because 7 and 40 share no factor, so
  // each of KEY1000 to KEY1039 appears ten times; i=6 gives 42%40=2, KEY1002.
  for (int i = 0; i < 400; ++i) {
    std::string record(40, ' ');
    record.replace(0, 7, "KEY" + std::to_string(1000 + (i * 7) % 40));
    // Bytes 24 to 27 hold i little-endian, so the integer key differs in every record.
    for (int b = 0; b < 4; ++b)
      record[24 + b] = static_cast<char>((i >> (8 * b)) & 0xFF);
    records.push_back(record);
  }
  return records;
}

fixture::FileSpec LinkedDuplicateSpec() {
  fixture::FileSpec spec;
  spec.pageSize = 512;
  spec.recordLength = 40;
  // Key 0 covers the 24 text bytes holding the repeated names, key 1 the four integer bytes.
  spec.keys.push_back(
      fixture::KeySpec{{fixture::SegmentSpec{0, 24, KeyType::kString}}, true, false, false});
  spec.keys.push_back(
      fixture::KeySpec{{fixture::SegmentSpec{24, 4, KeyType::kInteger}}, false, false, false});
  return spec;
}

std::vector<std::uint8_t> LinkedDuplicateFile(std::uint32_t seed, fixture::FileFormat format) {
  std::vector<std::uint8_t> bytes;
  const fixture::FixtureStatus status =
      fixture::BuildFixture(LinkedDuplicateSpec(), LinkedDuplicateRecords(),
                            {fixture::PhysicalOrder::kShuffled, seed, format}, &bytes);
  EXPECT_TRUE(status.ok) << status.message;
  return bytes;
}

std::string WriteBytes(const TempDir& dir, const std::string& name,
                       const std::vector<std::uint8_t>& bytes) {
  const std::string path = dir.File(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::string WriteFixtureFile(const TempDir& dir, const std::string& name,
                             const fixture::FileSpec& spec, const std::vector<std::string>& records,
                             const fixture::WriteOptions& options) {
  std::string path = dir.File(name);
  fixture::FixtureStatus status = fixture::WriteFixture(path, spec, records, options);
  EXPECT_TRUE(status.ok) << status.message;
  return path;
}

}  // namespace wl::btrieve::testing
