// How index keys collate, one row per rule.

#include "platform/btrieve/collation.h"

#include <gtest/gtest.h>

#include <string>

namespace wl::btrieve {
namespace {

// One rule under test: a segment's key type and flags, two byte strings to compare and the sign
// expected. upperAcs is false unless a row sets it, and when set it hands the segment the UPPER
// table built in the test instead of no table.
struct Row {
  const char* what;
  KeyType type;
  std::uint16_t flags;
  std::string a;
  std::string b;
  int expected;  // sign of compare(a, b)
  bool upperAcs = false;
};

// Builds a string from byte values so a row can hold NUL and bytes above 0x7F. A literal such as
// "ab\0x" would stop at the NUL when turned into a std::string.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values)
    out.push_back(static_cast<char>(v));
  return out;
}

// Each row is compared both ways, so a rule that does not give the opposite sign on swapped
// arguments fails on the reversed line. In "unsigned binary from the last byte", FF 00 reads as
// 0x00FF = 255 and 00 01 as 0x0100 = 256, so a sorts first and the sign is -1.
TEST(CollationTest, EachTypeOrdersAsTheEngineDoes) {
  const Row rows[] = {
      {"string compares unsigned bytes", KeyType::kString, 0, "ab\xe9", "abz", 1},
      {"string counts blanks", KeyType::kString, 0, "ab ", "abc", -1},
      {"string is case sensitive", KeyType::kString, 0, "abc", "ABC", 1},
      {"case-insensitive string", KeyType::kString, kKeyNamedAcsOrNoCase, "abc", "ABC", 0},
      {"case-insensitive still orders", KeyType::kString, kKeyNamedAcsOrNoCase, "abd", "ABC", 1},
      {"descending string", KeyType::kString, kKeyDescending, "abc", "abd", 1},
      {"alternate collating sequence", KeyType::kString, kKeyAlternateCollation, "abc", "ABC", 0,
       true},
      {"zstring stops at NUL", KeyType::kZstring, 0, Bytes({'a', 'b', 0, 'x'}),
       Bytes({'a', 'b', 0, 'y'}), 0},
      {"shorter zstring first", KeyType::kZstring, 0, Bytes({'a', 'b', 0, 'z'}),
       Bytes({'a', 'b', 'c', 0}), -1},
      {"lstring uses its length byte", KeyType::kLstring, 0, Bytes({2, 'a', 'b', 'z'}),
       Bytes({3, 'a', 'b', 'c'}), -1},
      {"integer is signed", KeyType::kInteger, 0, Bytes({0xFF, 0xFF}), Bytes({0x01, 0x00}), -1},
      {"integer is little-endian", KeyType::kInteger, 0, Bytes({0x00, 0x01}), Bytes({0xFF, 0x00}),
       1},
      {"autoincrement orders like integer", KeyType::kAutoIncrement, 0, Bytes({2, 0, 0, 0}),
       Bytes({1, 0, 0, 0}), 1},
      {"unsigned binary from the last byte", KeyType::kUnsignedBinary, 0, Bytes({0xFF, 0x00}),
       Bytes({0x00, 0x01}), -1},
      {"unsigned binary top bit", KeyType::kUnsignedBinary, 0, Bytes({0, 0x80}), Bytes({0, 0x7F}),
       1},
      {"date is year, month, day", KeyType::kDate, 0, Bytes({31, 12, 0xCF, 0x07}),
       Bytes({1, 1, 0xD0, 0x07}), -1},
      {"time is hour first", KeyType::kTime, 0, Bytes({99, 59, 59, 1}), Bytes({0, 0, 0, 2}), -1},
      {"float negative before positive", KeyType::kFloat, 0, Bytes({0, 0, 0x80, 0xBF}),
       Bytes({0, 0, 0, 0}), -1},
      {"float by value", KeyType::kFloat, 0, Bytes({0, 0, 0x00, 0x40}), Bytes({0, 0, 0x80, 0x3F}),
       1},
      {"bfloat by value", KeyType::kBfloat, 0, Bytes({0, 0, 0, 0x82}), Bytes({0, 0, 0, 0x81}), 1},
      {"bfloat sign", KeyType::kBfloat, 0, Bytes({0, 0, 0x80, 0x81}), Bytes({0, 0, 0, 0x81}), -1},
      {"decimal sign nibble", KeyType::kDecimal, 0, Bytes({0x00, 0x5D}), Bytes({0x00, 0x1C}), -1},
      {"decimal magnitude", KeyType::kDecimal, 0, Bytes({0x01, 0x2C}), Bytes({0x00, 0x9F}), 1},
      {"money negatives reverse", KeyType::kMoney, 0, Bytes({0x00, 0x5D}), Bytes({0x00, 0x3D}), -1},
      {"numeric overpunched sign", KeyType::kNumeric, 0, "01J", "001", -1},
      {"numeric digits", KeyType::kNumeric, 0, "120", "119", 1},
      {"numericsts trailing sign", KeyType::kNumericSts, 0, "05-", "01+", -1},
      {"logical", KeyType::kLogical, 0, Bytes({1}), Bytes({0}), 1},
      {"descending integer", KeyType::kInteger, kKeyDescending, Bytes({5, 0}), Bytes({9, 0}), 1},
  };
  // Maps a to z onto A to Z and every other byte to itself, so under this table "abc" and "ABC"
  // collate equal.
  AcsTable upper;
  upper.name = "UPPER";
  for (int i = 0; i < 256; ++i)
    upper.map[i] = static_cast<std::uint8_t>(i >= 'a' && i <= 'z' ? i - 32 : i);

  for (const Row& row : rows) {
    // The segment length is taken from a and both strings are read for that many bytes, so every
    // row must keep them equal in length.
    ASSERT_EQ(row.a.size(), row.b.size()) << row.what;
    SegmentDef segment;
    segment.type = row.type;
    segment.flags = row.flags;
    segment.length = static_cast<std::uint16_t>(row.a.size());
    const AcsTable* acs = row.upperAcs ? &upper : nullptr;
    auto* a = reinterpret_cast<const std::uint8_t*>(row.a.data());
    auto* b = reinterpret_cast<const std::uint8_t*>(row.b.data());
    int forward = CompareSegment(segment, acs, a, b);
    int backward = CompareSegment(segment, acs, b, a);
    // CompareSegment may answer any magnitude; only its sign is checked, folded to -1, 0 or 1.
    EXPECT_EQ((forward > 0) - (forward < 0), row.expected) << row.what;
    EXPECT_EQ((backward > 0) - (backward < 0), -row.expected) << row.what << " (reversed)";
  }
}

// A key of two 2-byte segments: a string at position 0, then a little-endian integer at position 2
// that sorts descending. key.length is their sum.
TEST(CollationTest, SegmentsCompareInTurnEachByItsOwnRule) {
  FileFacts facts;
  KeyDef key;
  SegmentDef text;
  text.type = KeyType::kString;
  text.length = 2;
  SegmentDef number;
  number.type = KeyType::kInteger;
  number.length = 2;
  number.position = 2;
  number.flags = kKeyDescending;
  key.segments = {text, number};
  key.length = 4;
  auto compare = [&](const char* a, const char* b) {
    return CompareKeys(key, facts, reinterpret_cast<const std::uint8_t*>(a),
                       reinterpret_cast<const std::uint8_t*>(b));
  };
  // 1 against 9 descending would answer positive, yet "AA" before "AB" already decides, so the
  // result is negative whatever the integer says.
  EXPECT_LT(compare("AA\x01\x00", "AB\x09\x00"), 0);  // the first segment decides
  // 9 against 1 descending puts 9 first, so the answer is negative.
  EXPECT_LT(compare("AA\x09\x00", "AA\x01\x00"), 0);  // then the second, descending
  EXPECT_EQ(compare("AA\x01\x00", "AA\x01\x00"), 0);
}

}  // namespace
}  // namespace wl::btrieve
