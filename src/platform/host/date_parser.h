#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/host/date.h"

namespace wl::host {

// The one date reader of the system: the conversion's date rules and the output layer's
// DATETIME columns both go through it, so a text is a date in one place exactly when it is
// a date in the other.
//
// Blanks and tabs around the text are ignored. Accepted:
//   - month/day/year with "/", "-" or "." (the same one twice), month and day of one or two
//     digits, a year of four digits or two (00-29 are 2000-2029, 30-99 are 1930-1999);
//     when the first number cannot be a month but the second can, they swap (13/02/1998 is
//     February 13);
//   - year-month-day with a four-digit year first ("1998-03-15");
//   - English month names or their three-letter abbreviations in any letter case:
//     "March 15, 1998", "15 March 1998", "15-Mar-1998";
//   - any of these followed by a time of day (h:mm or h:mm:ss, optional AM/PM), which is
//     checked and then dropped.
// Everything else is rejected: the empty text, blanks only, a time alone, a month and day
// without a year, an impossible date (13/45/1998, 02/30/1998, 02/29/1999, month or day 0)
// and years outside 100 to 9999.
std::optional<Date> ParseDate(std::string_view text);

// True when the date exists in the Gregorian calendar and its year is 100 to 9999.
bool IsValidDate(const Date& date);

// "mm/dd/yyyy": 5 March 1998 is "03/05/1998".
std::string FormatDate(const Date& date);

// "January" to "December"; the empty text for a month outside 1 to 12.
std::string_view EnglishMonthName(int month);

}  // namespace wl::host
