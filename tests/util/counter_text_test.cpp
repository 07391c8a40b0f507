/*
 * Checks that CounterText pads to seven digits with the sign before the padding, in both its
 * returning and its buffer-filling form, and that PutDigits writes a fixed width.
 */
#include "util/counter_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "util/digits.h"

namespace wl::util {
namespace {

TEST(CounterTextTest, HasAtLeastSevenDigits) {
  const struct {
    std::int64_t count;
    const char* text;
  } cases[] = {
      {0, "0000000"},
      {1, "0000001"},
      {261, "0000261"},
      {9999999, "9999999"},
      {10000000, "10000000"},
      {-5, "-0000005"},
      {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
      {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CounterText(c.count), c.text) << c.count;
    CounterTextBuffer buffer;
    // The 'x' fill makes any leftover byte of the buffer show up in the compared text.
    buffer.fill('x');
    EXPECT_EQ(CounterText(c.count, buffer), c.text) << c.count;
  }
}

TEST(PutDigitsTest, WritesExactlyTheLastDigitsZeroFilled) {
  char text[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  PutDigits(7, 2, text);
  // Written into three places, 12345 keeps only its last digits, 345; the sixth byte stays 'x'
  // because nothing is written past the width.
  PutDigits(12345, 3, text + 2);
  EXPECT_EQ(std::string(text, sizeof text), "07345x");
}

}  // namespace
}  // namespace wl::util
