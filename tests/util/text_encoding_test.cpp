/*
 * Tests the UTF-8 helpers and the Windows-1252 helpers. NextUtf8Sequence classifies the sequence
 * at the front of some bytes, and WholeUtf8Length measures the longest whole prefix. AppendUtf8
 * encodes a code point, which NextUtf8Sequence must then read back. The Windows-1252 helpers map
 * single bytes to code points.
 */
#include "util/text_encoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace wl::util {
namespace {

TEST(Utf8Test, NextSequenceFollowsTheWellFormedRanges) {
  const struct {
    std::string_view bytes;
    Utf8Sequence kind;
    std::size_t length;
  } cases[] = {
      {"A", Utf8Sequence::kComplete, 1},
      {"\xC3\xA9", Utf8Sequence::kComplete, 2},
      {"\xE2\x82\xAC", Utf8Sequence::kComplete, 3},
      {"\xF0\x9F\x98\x80", Utf8Sequence::kComplete, 4},
      {"\xF4\x8F\xBF\xBF", Utf8Sequence::kComplete, 4},  // U+10FFFF
      {"\xC0\x80", Utf8Sequence::kInvalid, 0},           // overlong
      {"\xE0\x80\x80", Utf8Sequence::kInvalid, 0},       // overlong
      {"\xF0\x80\x80\x80", Utf8Sequence::kInvalid, 0},   // overlong
      {"\xED\xA0\x80", Utf8Sequence::kInvalid, 0},       // surrogate
      {"\xF4\x90\x80\x80", Utf8Sequence::kInvalid, 0},   // beyond U+10FFFF
      {"\xF5\x80\x80\x80", Utf8Sequence::kInvalid, 0},
      {"\x80", Utf8Sequence::kInvalid, 0},          // a continuation byte first
      {"\xE2\x28\xA1", Utf8Sequence::kInvalid, 0},  // a second byte out of range
      {"\xE2\x82", Utf8Sequence::kCutShort, 0},
      {"\xF0\x9F", Utf8Sequence::kCutShort, 0},
      {"", Utf8Sequence::kCutShort, 0},
  };
  for (const auto& c : cases) {
    const Utf8Step step = NextUtf8Sequence(c.bytes);
    EXPECT_EQ(step.kind, c.kind) << testing::PrintToString(std::string(c.bytes));
    // Length is checked only for complete sequences; for invalid and cut-short ones the test
    // leaves it unchecked.
    if (c.kind == Utf8Sequence::kComplete) {
      EXPECT_EQ(step.length, c.length);
    }
  }
}

TEST(Utf8Test, WholeLengthLeavesOutACutLastCharacterAndRefusesOtherBytes) {
  EXPECT_EQ(WholeUtf8Length("caf\xC3\xA9"), 5u);
  // A trailing lead byte with no continuation is dropped rather than refused: 4 bytes go in and 3
  // are counted.
  EXPECT_EQ(WholeUtf8Length("caf\xC3"), 3u);
  EXPECT_EQ(WholeUtf8Length("\xE2\x82\xAC\xE2\x82"), 3u);
  EXPECT_EQ(WholeUtf8Length(""), 0u);
  // Here the lead byte is followed by '!', which is no continuation byte, so the sequence is
  // invalid rather than cut short, and the whole text is refused.
  EXPECT_EQ(WholeUtf8Length("caf\xE9!"), std::string_view::npos);
  // The literal is split so that 'A' is not read as another hex digit of the \xC3 escape. A cut
  // character followed by more text is refused, not dropped.
  EXPECT_EQ(WholeUtf8Length("\xC3\xA9\xC3"
                            "A"),
            std::string_view::npos);
}

TEST(Utf8Test, EncodedCodePointsReadBackWhole) {
  // Each pair of values sits on either side of a change in encoded length, so every length from
  // one to four bytes is tried at its bounds.
  for (const char32_t c : {0x00u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xFFFFu, 0x10000u, 0x10FFFFu}) {
    std::string out;
    AppendUtf8(c, out);
    const Utf8Step step = NextUtf8Sequence(out);
    EXPECT_EQ(step.kind, Utf8Sequence::kComplete) << std::hex << static_cast<std::uint32_t>(c);
    EXPECT_EQ(step.length, out.size()) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(Windows1252Test, HighBytesMapAndUndefinedOnesKeepTheirNumber) {
  std::string out;
  AppendWindows1252AsUtf8("A\x80\x81\x9F\xE9", out);
  EXPECT_EQ(out, "A\u20AC\u0081\u0178\u00E9");
  for (const unsigned char undefined : {0x81, 0x8D, 0x8F, 0x90, 0x9D})
    EXPECT_EQ(Windows1252CodePoint(undefined), char32_t{undefined});
}

}  // namespace
}  // namespace wl::util
