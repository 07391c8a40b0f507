#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/host/date.h"
#include "platform/host/host.h"

// The rules that turn one fixed-width field of an old record into the value of one column.
// They work on the field's bytes as they stand in the record buffer (the old files' code page)
// and never produce a null: a blank or unusable field still gives the empty text, 0 or today.

namespace wl::conversion {

// The field without the blanks (character 32 only) at either end; a tab, a NUL or any other
// character stays, and so do blanks between the text and such a character.
std::string_view TrimmedText(std::string_view field);
// The field without its trailing blanks, leading blanks kept: an old field as the rejects and
// the changes list quote it.
std::string_view WithoutTrailingBlanks(std::string_view field);

// The field exactly as it stands, blanks included.
std::string_view FullWidthText(std::string_view field);

// The number at the start of the field, read like the classic Val: blanks, tabs and line
// feeds are skipped wherever they stand; an optional sign; digits with at most one full stop;
// an optional exponent (E or D, either case, optional sign, digits); reading stops at the
// first other character. "&H" or "&O" at the start read a hexadecimal or octal integer.
// No digit gives 0. A number beyond the range of a double gives the largest finite double of
// its sign.
double LeadingNumber(std::string_view field);
// The same number; `readWhole` tells whether the field was the number and nothing else (blanks,
// tabs and line feeds aside). It is false for a field with no digit, one with characters
// left over after the number, and one whose exponent mark has no digits.
double LeadingNumber(std::string_view field, bool& readWhole);

// The field's date in the form "mm/dd/yyyy" when the date parser accepts it, else today's.
// The host's clock is read only when it is needed.
std::string DateOrToday(std::string_view field, host::Host& host);
// The same date; `today` tells whether it is today's because the field held no date.
std::string DateOrToday(std::string_view field, host::Host& host, bool& today);
// The same date, as a date, for a column that keeps dates.
host::Date DateOrTodayDate(std::string_view field, host::Host& host, bool& today);

// Today's date in the form "mm/dd/yyyy"; the clock is read at every call.
std::string TodayDate(host::Host& host);

// Constants, written unchanged.
constexpr std::string_view FixedText(std::string_view constant) {
  return constant;
}
constexpr std::int16_t FixedNumber(std::int16_t constant) {
  return constant;
}

// "yyyymm" and the English month name of a date, or of a text the date parser accepts. A text
// it rejects gives the empty text.
std::string MonthKey(const host::Date& date);
std::string MonthKey(std::string_view source);
std::string MonthName(const host::Date& date);
std::string MonthName(std::string_view source);

// When the field is empty or all blanks, stores util::CounterText(count) into it, left-aligned and
// padded with blanks (cut to the field's width); otherwise leaves it untouched.
void SequenceIfBlank(std::span<char> field, std::int32_t count);

}  // namespace wl::conversion
