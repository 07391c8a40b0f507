#include "conversion/value_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include "platform/host/date_parser.h"
#include "util/counter_text.h"
#include "util/digits.h"
#include "util/text.h"

namespace wl::conversion {
namespace {

bool IsSkipped(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The field's characters with the skipped ones left out, one at a time.
class ValReader {
 public:
  explicit ValReader(std::string_view text) : text_(text) {}

  char Peek() {
    while (pos_ < text_.size() && IsSkipped(text_[pos_]))
      ++pos_;
    return pos_ < text_.size() ? text_[pos_] : '\0';
  }
  void Next() { ++pos_; }
  // True when nothing but skipped characters is left.
  bool AtEnd() {
    Peek();
    return pos_ == text_.size();
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

double RadixInteger(ValReader& in, int radix, bool& anyDigit) {
  double value = 0;
  for (int d = DigitValue(in.Peek()); d < radix; d = DigitValue(in.Peek())) {
    value = value * radix + d;
    anyDigit = true;
    in.Next();
  }
  return value;
}

// Powers of ten a double holds exactly.
constexpr std::array<double, 23> kExactTens = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The usual field in one pass: a decimal number of at most 15 significant digits and at most
// 22 after the point, without an exponent. Its digits and its power of ten are both exact
// doubles, so the one division rounds as a full decimal reading would. False for anything
// else, which the full reading takes.
bool ShortDecimal(std::string_view field, double& value, bool& readWhole) {
  const char* p = field.data();
  const char* const end = p + util::TrimEnd(field).size();
  const auto skip = [&] {
    while (p != end && IsSkipped(*p))
      ++p;
  };
  skip();
  if (p != end && *p == '&') return false;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  std::uint64_t digits = 0;
  int significant = 0;
  int fraction = 0;
  bool anyDigit = false;
  bool point = false;
  for (skip(); p != end; skip()) {
    const char c = *p;
    if (IsDigit(c)) {
      anyDigit = true;
      // A run of digits without blanks between them, the usual case, in one loop.
      const char* const run = p;
      for (; p != end && IsDigit(*p); ++p) {
        if (digits != 0 || *p != '0') {
          if (++significant > 15) return false;
          digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
        }
      }
      if (point) fraction += static_cast<int>(p - run);
      continue;
    }
    if (c != '.' || point) break;
    point = true;
    ++p;
  }
  if (!anyDigit) {
    value = 0;
    readWhole = false;
    return true;
  }
  if (p != end && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) return false;
  if (fraction >= static_cast<int>(kExactTens.size())) return false;
  const double number =
      static_cast<double>(digits) / kExactTens[static_cast<std::size_t>(fraction)];
  value = number == 0 || !negative ? number : -number;
  readWhole = p == end;
  return true;
}

double AnyLeadingNumber(std::string_view field, bool& readWhole);

}  // namespace

std::string_view TrimmedText(std::string_view field) {
  return util::Trim(field);
}

std::string_view WithoutTrailingBlanks(std::string_view field) {
  return util::TrimEnd(field);
}

std::string_view FullWidthText(std::string_view field) {
  return field;
}

double LeadingNumber(std::string_view field) {
  bool readWhole = false;
  return LeadingNumber(field, readWhole);
}

double LeadingNumber(std::string_view field, bool& readWhole) {
  double value = 0;
  if (ShortDecimal(field, value, readWhole)) return value;
  return AnyLeadingNumber(field, readWhole);
}

namespace {

double AnyLeadingNumber(std::string_view field, bool& readWhole) {
  readWhole = false;
  ValReader in(field);
  if (in.Peek() == '&') {
    in.Next();
    char radix = in.Peek();
    bool anyDigit = false;
    double value = 0;
    if (radix == 'H' || radix == 'h') {
      in.Next();
      value = RadixInteger(in, 16, anyDigit);
    } else if (radix == 'O' || radix == 'o') {
      in.Next();
      value = RadixInteger(in, 8, anyDigit);
    }
    readWhole = anyDigit && in.AtEnd();
    return value;
  }

  // The number's characters gathered in the form from_chars reads: digits, one '.', 'e'.
  // Fields hold at most 255 characters, so a fixed buffer of the field's size is enough.
  std::array<char, 600> text;
  std::size_t length = 0;
  auto put = [&](char c) {
    if (length < text.size()) text[length++] = c;
  };
  bool negative = false;
  if (in.Peek() == '+' || in.Peek() == '-') {
    negative = in.Peek() == '-';
    in.Next();
  }
  bool anyDigit = false;
  bool point = false;
  for (char c = in.Peek();; c = in.Peek()) {
    if (IsDigit(c)) {
      anyDigit = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
    put(c);
    in.Next();
  }
  if (!anyDigit) return 0;
  bool exponentWhole = true;
  char e = in.Peek();
  if (e == 'E' || e == 'e' || e == 'D' || e == 'd') {
    in.Next();
    std::size_t mark = length;
    put('e');
    if (in.Peek() == '+' || in.Peek() == '-') {
      put(in.Peek());
      in.Next();
    }
    bool exponentDigit = false;
    while (IsDigit(in.Peek())) {
      exponentDigit = true;
      put(in.Peek());
      in.Next();
    }
    if (!exponentDigit) {
      length = mark;  // "12E" reads as 12
      exponentWhole = false;
    }
  }
  readWhole = exponentWhole && in.AtEnd();

  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + length, value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone; tell overflow from underflow by the exponent's sign.
    bool tiny = std::find(text.data(), text.data() + length, '-') != text.data() + length;
    value = tiny ? 0.0 : std::numeric_limits<double>::max();
  }
  if (value == 0) return 0;  // never a negative zero
  return negative ? -value : value;
}

}  // namespace

std::string DateOrToday(std::string_view field, host::Host& host) {
  bool today = false;
  return DateOrToday(field, host, today);
}

std::string DateOrToday(std::string_view field, host::Host& host, bool& today) {
  return host::FormatDate(DateOrTodayDate(field, host, today));
}

host::Date DateOrTodayDate(std::string_view field, host::Host& host, bool& today) {
  const std::optional<host::Date> date = host::ParseDate(field);
  today = !date;
  return date ? *date : host.Today();
}

std::string TodayDate(host::Host& host) {
  return host::FormatDate(host.Today());
}

std::string MonthKey(const host::Date& date) {
  // The year and month as FormatDate writes them (mm/dd/yyyy), put straight into place: this
  // runs for every part row, and the six characters fit the string without an allocation.
  char text[6];
  util::PutDigits(static_cast<std::uint32_t>(date.year), 4, text);
  util::PutDigits(static_cast<std::uint32_t>(date.month), 2, text + 4);
  return std::string(text, sizeof text);
}

std::string MonthKey(std::string_view source) {
  auto date = host::ParseDate(source);
  return date ? MonthKey(*date) : std::string();
}

std::string MonthName(const host::Date& date) {
  return std::string(host::EnglishMonthName(date.month));
}

std::string MonthName(std::string_view source) {
  auto date = host::ParseDate(source);
  return date ? MonthName(*date) : std::string();
}

void SequenceIfBlank(std::span<char> field, std::int32_t count) {
  if (!TrimmedText(std::string_view(field.data(), field.size())).empty()) return;
  std::string text = util::CounterText(count);
  std::size_t kept = std::min(text.size(), field.size());
  std::copy_n(text.begin(), kept, field.begin());
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(kept), field.end(), ' ');
}

}  // namespace wl::conversion
