#include "conversion/value_rules.h"

#include <algorithm>
#include <array>
#include <charconv>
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

std::string DateOrToday(std::string_view field, host::Host& host) {
  bool today = false;
  return DateOrToday(field, host, today);
}

std::string DateOrToday(std::string_view field, host::Host& host, bool& today) {
  auto date = host::ParseDate(field);
  today = !date;
  if (date) return host::FormatDate(*date);
  return host::FormatDate(host.Today());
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
