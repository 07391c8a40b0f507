/*
 * ParseDate trims blanks and tabs, then tries the all-numeric forms when the text starts with a
 * digit, and the month-name forms otherwise or when the numeric reading fails. Both readers walk a
 * Cursor over the trimmed text, taking number and word tokens and letting RestIsTimeOrNothing
 * accept a trailing time of day. Both end in Checked, so IsValidDate decides every date that is
 * accepted. FormatDate and EnglishMonthName go the other way, from a Date or month number to text.
 */
#include "platform/host/date_parser.h"

#include <array>
#include <cstddef>
#include <utility>

#include "util/digits.h"
#include "util/text.h"

namespace wl::host {
namespace {

// Calendar order: index i is month i + 1, for both MonthFromWord and EnglishMonthName.
constexpr std::array<std::string_view, 12> kMonthNames{
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};

// Only space and tab; any other whitespace, such as a line feed, is no separator and makes the
// text fail.
bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// 1 to 12 for a full English month name or its first three letters, else 0.
int MonthFromWord(std::string_view word) {
  for (std::size_t i = 0; i < kMonthNames.size(); ++i) {
    std::string_view name = kMonthNames[i];
    // The whole name or exactly its first three letters, case ignored: "mar" and "MARCH" give 3,
    // while "Sept" matches neither "September" nor "Sep" and gives 0.
    if (util::EqualsIgnoringCase(word, name) || util::EqualsIgnoringCase(word, name.substr(0, 3))) {
      return static_cast<int>(i) + 1;
    }
  }
  // Also 0 for the empty word; every caller treats 0 as a failed parse.
  return 0;
}

// A number token: its value and how many digits it was written with.
struct Number {
  int value = 0;
  // Counts the digits as written, leading zeros included: "03" is 2 digits with value 3, which is
  // how YearOf tells "98" from "1998".
  std::size_t digits = 0;
};

// Reads the trimmed text left to right; every Take* leaves the position unchanged on a miss.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  std::size_t SkipBlanks() {
    std::size_t start = pos_;
    while (!AtEnd() && IsBlank(text_[pos_]))
      ++pos_;
    // The count lets RestIsTimeOrNothing insist on at least one blank before a time.
    return pos_ - start;
  }

  bool Take(char c) {
    // At the end Peek yields '\0', so no separator a caller asks for can match there.
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }

  // One to four digits; a longer run is no part of any accepted form.
  std::optional<Number> TakeNumber() {
    std::size_t start = pos_;
    Number n;
    while (!AtEnd() && IsDigit(text_[pos_])) {
      // A fifth digit rewinds to the start, so "19980315" is no number at all rather than "1998"
      // and a rest; the value therefore stays at most 9999.
      if (++n.digits > 4) {
        pos_ = start;
        return std::nullopt;
      }
      n.value = n.value * 10 + (text_[pos_] - '0');
      ++pos_;
    }
    // No digit at the position: nothing was consumed, so the position is already unchanged.
    if (n.digits == 0) return std::nullopt;
    return n;
  }

  std::string_view TakeWord() {
    std::size_t start = pos_;
    while (!AtEnd() && IsLetter(text_[pos_]))
      ++pos_;
    // An empty view when no letter stands at the position.
    return text_.substr(start, pos_ - start);
  }

  // Between the parts of a date written with a month name: blanks, or one of - / . ,
  // with blanks around it. Something must stand there.
  bool TakeNameSeparator() {
    std::size_t start = pos_;
    SkipBlanks();
    if (Take('-') || Take('/') || Take('.') || Take(',')) SkipBlanks();
    // Blanks alone, a sign alone, or both count: "15-Mar" and "15 , Mar" pass, while "15Mar" moves
    // nothing and fails.
    return pos_ > start;
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

bool IsDayOrMonth(const Number& n) {
  // Only the digit count is checked; 0 or 45 pass here and are left to IsValidDate.
  return n.digits >= 1 && n.digits <= 2;
}

std::optional<int> YearOf(const Number& n) {
  if (n.digits == 4) return n.value;
  // Two-digit pivot: "29" is 2029 and "30" is 1930; one or three digits are no year.
  if (n.digits == 2) return n.value < 30 ? 2000 + n.value : 1900 + n.value;
  return std::nullopt;
}

// What may follow a date: nothing, or a valid time of day which is dropped.
bool RestIsTimeOrNothing(Cursor& c) {
  bool blank = c.SkipBlanks() > 0;
  if (c.AtEnd()) return true;
  // Text glued to the date is refused: "3/15/98x" fails here.
  if (!blank) return false;
  auto hours = c.TakeNumber();
  // The hours must run straight into the colon: "10 :30" fails.
  if (!hours || hours->digits > 2 || !c.Take(':')) return false;
  auto minutes = c.TakeNumber();
  // Exactly two digits from 00 to 59: "10:5" fails.
  if (!minutes || minutes->digits != 2 || minutes->value > 59) return false;
  if (c.Take(':')) {
    auto seconds = c.TakeNumber();
    if (!seconds || seconds->digits != 2 || seconds->value > 59) return false;
  }
  c.SkipBlanks();
  // The marker may follow the digits directly or after blanks, so "10:30pm" and "10:30 PM" both
  // pass.
  std::string_view marker = c.TakeWord();
  c.SkipBlanks();
  if (!c.AtEnd()) return false;
  // Without a marker the hours are 0 to 23; with AM or PM they are 1 to 12, so "0:15 AM" and
  // "13:00 PM" fail.
  if (marker.empty()) return hours->value <= 23;
  if (util::EqualsIgnoringCase(marker, "AM") || util::EqualsIgnoringCase(marker, "PM")) {
    return hours->value >= 1 && hours->value <= 12;
  }
  // Any other word after the time, such as "UTC", rejects the whole text.
  return false;
}

std::optional<Date> Checked(int year, int month, int day) {
  Date d{year, month, day};
  if (!IsValidDate(d)) return std::nullopt;
  return d;
}

// 3/15/1998, 15.03.1998 (swapped), 1998-03-15.
std::optional<Date> ParseNumeric(std::string_view text) {
  Cursor c(text);
  auto a = c.TakeNumber();
  if (!a) return std::nullopt;
  char sep = c.Peek();
  // The first separator seen must also stand between the second and third numbers: "3/15-1998"
  // fails.
  if (sep != '/' && sep != '-' && sep != '.') return std::nullopt;
  c.Take(sep);
  auto b = c.TakeNumber();
  if (!b || !c.Take(sep)) return std::nullopt;
  auto third = c.TakeNumber();
  // The trailing text is checked before the form is chosen; the middle number is month or day in
  // both forms, so it must have one or two digits.
  if (!third || !IsDayOrMonth(*b) || !RestIsTimeOrNothing(c)) return std::nullopt;

  // A four-digit first number means year-month-day: "1998-03-15" gives year 1998, month 3, day 15.
  if (a->digits == 4) {
    if (!IsDayOrMonth(*third)) return std::nullopt;
    return Checked(a->value, b->value, third->value);
  }
  auto year = YearOf(*third);
  // A one- or three-digit last number is no year: "3/15/998" fails.
  if (!IsDayOrMonth(*a) || !year) return std::nullopt;
  int month = a->value;
  int day = b->value;
  // Swaps only when the first number cannot be a month but the second can: "15.03.1998" becomes
  // March 15. "03/05/1998" stays March 5, and "13/13/1998" stays as read and then fails Checked.
  if (month > 12 && day >= 1 && day <= 12) std::swap(month, day);
  return Checked(*year, month, day);
}

// "March 15, 1998", "Mar 15 1998", "15 March 1998", "15-Mar-1998".
std::optional<Date> ParseWithMonthName(std::string_view text) {
  Cursor c(text);
  int month = 0;
  std::optional<Number> day;
  // A leading letter means month first ("Mar 15 1998"); anything else means day first ("15 March
  // 1998").
  if (IsLetter(c.Peek())) {
    month = MonthFromWord(c.TakeWord());
    // A separator is required after the name: "March15 1998" fails.
    if (month == 0 || !c.TakeNameSeparator()) return std::nullopt;
    day = c.TakeNumber();
  } else {
    day = c.TakeNumber();
    if (!day || !c.TakeNameSeparator()) return std::nullopt;
    month = MonthFromWord(c.TakeWord());
    if (month == 0) return std::nullopt;
  }
  // In "March 15, 1998", ", " before the year is taken as one separator.
  if (!day || !IsDayOrMonth(*day) || !c.TakeNameSeparator()) return std::nullopt;
  auto yearNumber = c.TakeNumber();
  if (!yearNumber || !RestIsTimeOrNothing(c)) return std::nullopt;
  auto year = YearOf(*yearNumber);
  if (!year) return std::nullopt;
  return Checked(*year, month, day->value);
}

// Exactly `width` digits of the value's last digits; a date that IsValidDate accepts fits.
void AppendDigits(std::string& out, int value, int width) {
  // Four places hold the widest width FormatDate asks for.
  char buf[4];
  util::PutDigits(static_cast<std::uint32_t>(value), width, buf);
  out.append(buf, static_cast<std::size_t>(width));
}

}  // namespace

bool IsValidDate(const Date& date) {
  // A common year; February gets its extra day at 221.
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Every year from YearOf (1930 to 2029) lies inside this range.
  if (date.year < 100 || date.year > 9999) return false;
  if (date.month < 1 || date.month > 12 || date.day < 1) return false;
  // Gregorian rule: 1996 and 2000 are leap years, 1900 is not, so "02/29/1900" fails.
  bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
  // The month was checked at 219, so the index is 0 to 11.
  int last = kDays[static_cast<std::size_t>(date.month - 1)] + (date.month == 2 && leap ? 1 : 0);
  return date.day <= last;
}

std::optional<Date> ParseDate(std::string_view text) {
  text = util::Trim(text, util::kBlankOrTab);
  if (text.empty()) return std::nullopt;
  // "15 March 1998" starts with a digit, but ParseNumeric stops at the blank after 15, so the
  // month-name reader gets it.
  if (IsDigit(text.front())) {
    if (auto d = ParseNumeric(text)) return d;
  }
  return ParseWithMonthName(text);
}

std::string FormatDate(const Date& date) {
  std::string out;
  // Exactly the ten characters of "mm/dd/yyyy".
  out.reserve(10);
  AppendDigits(out, date.month, 2);
  out.push_back('/');
  AppendDigits(out, date.day, 2);
  out.push_back('/');
  AppendDigits(out, date.year, 4);
  return out;
}

std::string_view EnglishMonthName(int month) {
  if (month < 1 || month > 12) return {};
  return kMonthNames[static_cast<std::size_t>(month - 1)];
}

}  // namespace wl::host
