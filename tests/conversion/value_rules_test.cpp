/*
 * Pins the rules that turn the bytes of a fixed-width old field into a column value: blank
 * trimming, number reading, dates with a fallback to the host's date, month keys and names, fixed
 * values and filling a blank field from a counter. Most tests are tables of field and expected
 * value, and two seeded random loops compare number reading with strtod and feed arbitrary bytes
 * to every rule. A RecordingHost supplies a settable today's date, so every fallback gives a known
 * value.
 */
#include "conversion/value_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include "platform/host/recording_host.h"

namespace wl::conversion {
namespace {

using namespace std::string_literals;

// Only the blank character is trimmed, from both ends: tabs and NULs stop the trim, so " \t x "
// loses just its outer blanks.
TEST(ValueRulesTest, TrimmedTextRemovesOnlyBlanksAtTheEnds) {
  struct Case {
    std::string field;
    std::string trimmed;
  };
  const Case cases[] = {
      {std::string(24, ' '), ""},
      {"  ABC   ", "ABC"},
      {"A B C", "A B C"},
      {"ABC\0\0\0"s, "ABC\0\0\0"s},
      {"\tABC \t", "\tABC \t"},
      {" \t x ", "\t x"},
      {"", ""},
      {std::string(255, 'x'), std::string(255, 'x')},
      // Padding of every length around the eight-byte steps, and a blank run with a NUL in it.
      {"x" + std::string(7, ' '), "x"},
      {"x" + std::string(8, ' '), "x"},
      {"x" + std::string(9, ' '), "x"},
      {std::string(9, ' ') + "x" + std::string(16, ' '), "x"},
      {"ABC " + std::string(7, ' ') + "\0"s + std::string(8, ' '),
       "ABC " + std::string(7, ' ') + "\0"s},
      {std::string(8, ' '), ""},
      {std::string(17, ' '), ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TrimmedText(c.field), c.trimmed) << '"' << c.field << '"';
}

// TrimmedText must not alter its argument, and FullWidthText returns a field's bytes with every
// blank kept, 24 blanks giving 24.
TEST(ValueRulesTest, TrimmedTextLeavesTheFieldAsItWas) {
  std::string field = "  ABC   ";
  auto view = TrimmedText(field);
  EXPECT_EQ(view, "ABC");
  EXPECT_EQ(field, "  ABC   ");
  EXPECT_EQ(FullWidthText(field), "  ABC   ");
  EXPECT_EQ(FullWidthText(std::string(24, ' ')).size(), 24u);
}

// The cases set the reading rules: blanks, tabs and newlines between digits are skipped ("1 250"
// is 1250), a comma or stray letter ends the number, D serves as an exponent like E, &H and &O
// read hex and octal, and magnitudes past the double range become the largest double while tiny
// ones become 0.
TEST(ValueRulesTest, LeadingNumberReadsLikeVal) {
  struct Case {
    std::string field;
    double value;
    bool readWhole;  // the field is the number and nothing else (blanks aside)
  };
  const Case cases[] = {
      {"12.50", 12.5, true},
      {"  -3", -3, true},
      {"1,250.00", 1, false},
      {"$5", 0, false},
      {"9.", 9, true},
      {"1 250", 1250, true},
      {"1\t2\n3", 123, true},
      {"        ", 0, false},
      {"", 0, false},
      {"2  ", 2, true},
      {"125.5   ", 125.5, true},
      {"+7", 7, true},
      {"- 7", -7, true},
      {"-", 0, false},
      {".5", 0.5, true},
      {"1.2.3", 1.2, false},
      {"1e3", 1000, true},
      {"1E+3", 1000, true},
      {"25E-1", 2.5, true},
      {"1.5D2", 150, true},
      {"1d2", 100, true},
      {"12E", 12, false},
      {"12E+", 12, false},
      {"12Ex", 12, false},
      {"3abc", 3, false},
      {"abc3", 0, false},
      {"--3", 0, false},
      {"&H1F", 31, true},
      {"&hff", 255, true},
      {" &H 10", 16, true},
      {"&O17", 15, true},
      {"&o8", 0, false},
      {"&HG", 0, false},
      {"&X12", 0, false},
      {"007", 7, true},
      {"1E400", std::numeric_limits<double>::max(), true},
      {"-1E400", -std::numeric_limits<double>::max(), true},
      {"1E-400", 0, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LeadingNumber(c.field), c.value) << '"' << c.field << '"';
    // Starts the flag at the opposite of the expected answer, so the check below proves the call
    // writes it.
    bool readWhole = !c.readWhole;
    EXPECT_EQ(LeadingNumber(c.field, readWhole), c.value) << '"' << c.field << '"';
    EXPECT_EQ(readWhole, c.readWhole) << '"' << c.field << '"';
  }
  // A minus sign on zero must still give positive zero.
  EXPECT_FALSE(std::signbit(LeadingNumber("-0")));
}

// Every decimal field reads as the double nearest to its digits, however many digits it has,
// wherever the point stands and whatever blanks lie between the digits.
TEST(ValueRulesTest, LeadingNumberRoundsLikeAFullDecimalReading) {
  // Each plain spelling is read by strtod, so LeadingNumber must give the correctly rounded double
  // even past seventeen digits, with leading or trailing zeros or blanks between digit groups.
  struct Case {
    std::string field;
    std::string plain;  // the same number as strtod reads it
  };
  const Case cases[] = {
      {"0.1", "0.1"},
      {"0.3", "0.3"},
      {"123456789012345", "123456789012345"},
      {"1234567890123456", "1234567890123456"},
      {"12345678901234567", "12345678901234567"},
      {"9007199254740993", "9007199254740993"},
      {"99999999999999999999", "99999999999999999999"},
      {"1.000000000000001", "1.000000000000001"},
      {"0.123456789012345678901", "0.123456789012345678901"},
      {"0.0000000000000000000001", "0.0000000000000000000001"},
      {"0.00000000000000000000001", "0.00000000000000000000001"},
      {"0.000000000000000000000000000000000001", "1e-36"},
      {"00000000000000000000000000012.5", "12.5"},
      {"12.50000000000000000000000000", "12.5"},
      {"1 234 567 890.123 45", "1234567890.12345"},
      {"-0.000", "0"},
      {"3.14159265358979323846", "3.14159265358979323846"},
      {"179769313486231570000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "00000000000000000000000000000000000000000000000000000",
       "1.7976931348623157e308"},
  };
  for (const auto& c : cases) {
    bool readWhole = false;
    EXPECT_EQ(LeadingNumber(c.field, readWhole), std::strtod(c.plain.c_str(), nullptr))
        << '"' << c.field << '"';
    EXPECT_TRUE(readWhole) << '"' << c.field << '"';
  }

  // Random prices and quantities of up to twenty digits, the point anywhere.
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::string digits(1 + random() % 20, '0');
    for (char& d : digits)
      d = static_cast<char>('0' + random() % 10);
    std::string field = digits;
    // The point may land before the first digit or after the last, giving forms like ".5" and
    // "9.".
    if (random() % 2 == 0) field.insert(random() % (digits.size() + 1), ".");
    if (random() % 4 == 0) field.insert(0, "-");
    // Trailing blanks end strtod's reading, and the field must still count as read whole.
    field.append(random() % 5, ' ');
    bool readWhole = false;
    // Adding 0.0 turns strtod's negative zero for an all-zero negative field into positive zero,
    // as LeadingNumber gives.
    EXPECT_EQ(LeadingNumber(field, readWhole), std::strtod(field.c_str(), nullptr) + 0.0)
        << '"' << field << '"';
    EXPECT_TRUE(readWhole) << '"' << field << '"';
  }
}

// A valid month and day come back as MM/DD/YYYY with leading zeros and anything after the date
// dropped; an impossible date, blanks or text give the host's today instead.
TEST(ValueRulesTest, DateOrTodayKeepsADateAndFallsBackToToday) {
  host::RecordingHost host;
  host.today = {2026, 12, 16};
  struct Case {
    std::string field;
    std::string value;
  };
  const Case cases[] = {
      {"12/31/1999", "12/31/1999"},
      {"1/2/1998  ", "01/02/1998"},
      {"03/15/1998 10:30", "03/15/1998"},
      {"13/45/1998", "12/16/2026"},
      {std::string(10, ' '), "12/16/2026"},
      {"02/30/1998", "12/16/2026"},
      {"unknown", "12/16/2026"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DateOrToday(c.field, host), c.value) << c.field;
    bool today = false;
    // The three-argument form also sets the flag, true exactly when the value came from the
    // fallback.
    EXPECT_EQ(DateOrToday(c.field, host, today), c.value) << c.field;
    // A field that holds today's date itself would not be a fallback; none here does.
    EXPECT_EQ(today, c.value == "12/16/2026") << c.field;
  }
}

// Changing host.today between calls shows the date is read on each call, not kept from the first.
TEST(ValueRulesTest, TodayDateReadsTheClockEveryTime) {
  host::RecordingHost host;
  host.today = {1999, 12, 31};
  EXPECT_EQ(TodayDate(host), "12/31/1999");
  host.today = {2000, 1, 1};
  EXPECT_EQ(TodayDate(host), "01/01/2000");
}

TEST(ValueRulesTest, FixedValuesAreWrittenUnchanged) {
  EXPECT_EQ(FixedText("unknown"), "unknown");
  EXPECT_EQ(FixedNumber(0), 0);
}

// Both accept a written month and a two-digit year, "12/31/99" reading as 1999, and give empty
// texts together when the source holds no valid date.
TEST(ValueRulesTest, MonthKeyAndMonthNameOfTextsAndDates) {
  struct Case {
    std::string source;
    std::string key;
    std::string name;
  };
  const Case cases[] = {
      {"03/15/1998", "199803", "March"},    {"11/02/1997", "199711", "November"},
      {"15 March 1998", "199803", "March"}, {"1/1/2000  ", "200001", "January"},
      {"12/31/99", "199912", "December"},   {"13/45/1998", "", ""},
      {std::string(10, ' '), "", ""},       {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MonthKey(c.source), c.key) << c.source;
    EXPECT_EQ(MonthName(c.source), c.name) << c.source;
  }
  EXPECT_EQ(MonthKey(host::Date{1998, 3, 15}), "199803");
  EXPECT_EQ(MonthName(host::Date{1998, 3, 15}), "March");
}

// Only an all-blank field changes: the count is written with at least seven digits, left-aligned,
// padded with blanks to the field's width and cut to it when the field is shorter, so count 3 in
// four blanks gives "0000"; NULs do not count as blanks.
TEST(ValueRulesTest, SequenceIfBlankFillsOnlyABlankField) {
  struct Case {
    std::string field;
    std::int32_t count;
    std::string after;
  };
  const Case cases[] = {
      {std::string(16, ' '), 1, "0000001" + std::string(9, ' ')},
      {std::string(16, ' '), 12345678, "12345678" + std::string(8, ' ')},
      {"  A12" + std::string(11, ' '), 5, "  A12" + std::string(11, ' ')},
      {"\0\0\0\0"s, 3, "\0\0\0\0"s},
      {std::string(4, ' '), 3, "0000"},
      {"", 3, ""},
  };
  for (const auto& c : cases) {
    std::string field = c.field;
    SequenceIfBlank(field, c.count);
    EXPECT_EQ(field, c.after) << '"' << c.field << "\" " << c.count;
  }
}

// No content of an old field makes a rule fail, hang or read outside the field.
TEST(ValueRulesTest, AnyBytesYieldAValue) {
  host::RecordingHost host;
  std::mt19937 random(7);
  const std::string alphabet = " \t\n0123456789+-.,:/&HhOoEeDdAaPpMmJjNnrc\x80\xFF";
  for (int round = 0; round < 20000; ++round) {
    std::string field(random() % 40, ' ');
    for (char& c : field) {
      c = random() % 4 == 0 ? static_cast<char>(random() % 256)
                            : alphabet[random() % alphabet.size()];
    }
    EXPECT_FALSE(std::isnan(LeadingNumber(field)));
    EXPECT_EQ(DateOrToday(field, host).size(), 10u);
    std::string key = MonthKey(field);
    EXPECT_TRUE(key.empty() || key.size() == 6u);
    EXPECT_EQ(MonthName(field).empty(), key.empty());
    SequenceIfBlank(field, round);
  }
}

}  // namespace
}  // namespace wl::conversion
