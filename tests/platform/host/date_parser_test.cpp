/*
 * Checks that ParseDate turns the written date forms into a Date and rejects texts that are not a
 * calendar date, and that FormatDate writes MM/DD/YYYY text that ParseDate reads back unchanged.
 * ParseDate returns an optional that is empty on rejection. The round-trip test relies on
 * IsValidDate to step from one day to the next. EnglishMonthName is checked on its own.
 */
#include "platform/host/date_parser.h"

#include <gtest/gtest.h>

namespace wl::host {
namespace {

// One accepted text paired with the exact year, month and day it must parse to.
struct Accepted {
  const char* text;
  Date date;
};

TEST(DateParserTest, AcceptsTheWrittenForms) {
  // These cases pin down the rules. Two-digit years 00 to 29 fall in the 2000s and 30 to 99 in the
  // 1900s, so "29" gives 2029 and "30" gives 1930. A first number above 12 is read as the day, so
  // "13/02/1998" is 13 February. A time of day, with or without AM or PM, is accepted but not kept
  // in the Date.
  const Accepted cases[] = {
      {"03/15/1998", {1998, 3, 15}},
      {"  03/15/1998   ", {1998, 3, 15}},
      {"\t03/15/1998\t", {1998, 3, 15}},
      {"1/2/1998", {1998, 1, 2}},
      {"3-15-1998", {1998, 3, 15}},
      {"3.15.1998", {1998, 3, 15}},
      {"12/31/1999", {1999, 12, 31}},
      {"02/29/2000", {2000, 2, 29}},
      {"02/29/1996", {1996, 2, 29}},
      {"03/15/98", {1998, 3, 15}},
      {"03/15/00", {2000, 3, 15}},
      {"03/15/29", {2029, 3, 15}},
      {"03/15/30", {1930, 3, 15}},
      {"03/15/99", {1999, 3, 15}},
      {"13/02/1998", {1998, 2, 13}},
      {"31.12.1999", {1999, 12, 31}},
      {"1998-03-15", {1998, 3, 15}},
      {"1998/3/5", {1998, 3, 5}},
      {"March 15, 1998", {1998, 3, 15}},
      {"march 15 1998", {1998, 3, 15}},
      {"MAR 15, 98", {1998, 3, 15}},
      {"Mar. 15, 1998", {1998, 3, 15}},
      {"15 March 1998", {1998, 3, 15}},
      {"15-Mar-1998", {1998, 3, 15}},
      {"15-mar-98", {1998, 3, 15}},
      {"1 sep 2001", {2001, 9, 1}},
      {"September 30, 2001", {2001, 9, 30}},
      {"03/15/1998 10:30", {1998, 3, 15}},
      {"03/15/1998 23:59:59", {1998, 3, 15}},
      {"03/15/1998 0:00", {1998, 3, 15}},
      {"03/15/1998 10:30 PM", {1998, 3, 15}},
      {"03/15/1998 10:30:15am", {1998, 3, 15}},
      {"March 15, 1998 12:00 AM", {1998, 3, 15}},
  };
  for (const auto& c : cases) {
    auto parsed = ParseDate(c.text);
    ASSERT_TRUE(parsed.has_value()) << '"' << c.text << '"';
    EXPECT_EQ(*parsed, c.date) << '"' << c.text << '"';
  }
}

TEST(DateParserTest, RejectsWhatIsNoCalendarDate) {
  // Each text fails for its own reason. 1900 has no 29 February because it is divisible by 100 but
  // not by 400. Other cases have a month or day out of range, a time that is out of range or cut
  // short, mixed separators, or a year that is not two or four digits. Text left after the date
  // also fails, as does a month word that only looks like a month name.
  const char* cases[] = {
      "",
      "          ",
      "10:30",
      "10:30 PM",
      "03/15",
      "March 15",
      "15 March",
      "13/45/1998",
      "02/30/1998",
      "02/29/1999",
      "02/29/1900",
      "00/15/1998",
      "03/00/1998",
      "04/31/1998",
      "13/13/1998",
      "1998-13-01",
      "1998-02-30",
      "03/15/1998x",
      "03/15/1998 25:00",
      "03/15/1998 10:60",
      "03/15/1998 13:00 PM",
      "03/15/1998 10:30 XM",
      "03/15/1998 10",
      "03/15-1998",
      "03 15 1998",
      "03/15/199",
      "03/15/19980",
      "003/15/1998",
      "03/15/0050",
      "Marc 15, 1998",
      "Smarch 15, 1998",
      "15 March 1998 March",
      "unknown",
      "ABC",
      "-03/15/1998",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(ParseDate(text).has_value()) << '"' << text << '"';
  }
}

TEST(DateParserTest, ANulAfterTheDateIsNotABlank) {
  // The explicit length of 12 keeps both NUL bytes in the view. A plain C string would end at the
  // first NUL, and that text would parse.
  EXPECT_FALSE(ParseDate(std::string_view("03/15/1998\0\0", 12)).has_value());
}

TEST(DateParserTest, FormatsMonthDayYearWithLeadingZeros) {
  EXPECT_EQ(FormatDate({1998, 3, 5}), "03/05/1998");
  EXPECT_EQ(FormatDate({1999, 12, 31}), "12/31/1999");
  // The year is zero-padded to four digits, so year 100 is written as 0100.
  EXPECT_EQ(FormatDate({100, 1, 1}), "01/01/0100");
}

TEST(DateParserTest, EveryFormattedDateReadsBackAsItself) {
  // Walks every day from 1999-01-01 through 2000-12-31, which includes the leap day 2000-02-29.
  // The loop ends once the year reaches 2001.
  for (Date d{1999, 1, 1}; d.year < 2001;) {
    auto parsed = ParseDate(FormatDate(d));
    ASSERT_TRUE(parsed.has_value()) << FormatDate(d);
    EXPECT_EQ(*parsed, d);
    ++d.day;
    // When the day runs past the month's end, the date wraps to day 1 of the next month, and after
    // December to January of the next year. For example, 1999-04-31 is invalid, so it becomes
    // 1999-05-01.
    if (!IsValidDate(d)) {
      d.day = 1;
      if (++d.month > 12) {
        d.month = 1;
        ++d.year;
      }
    }
  }
}

TEST(DateParserTest, NamesTheMonthsInEnglish) {
  EXPECT_EQ(EnglishMonthName(1), "January");
  EXPECT_EQ(EnglishMonthName(3), "March");
  EXPECT_EQ(EnglishMonthName(11), "November");
  EXPECT_EQ(EnglishMonthName(12), "December");
  // Month numbers outside 1 to 12 give an empty name rather than failing.
  EXPECT_EQ(EnglishMonthName(0), "");
  EXPECT_EQ(EnglishMonthName(13), "");
}

}  // namespace
}  // namespace wl::host
