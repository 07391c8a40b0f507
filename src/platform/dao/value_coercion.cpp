/*
 * Converts between the layer's values and the Cell bound to SQLite, following the column's
 * FieldType read from its declared type. StoreValue first takes a fast path for texts that fit
 * their text column and finite doubles for DOUBLE. It stores Null without checks, then dispatches
 * to per-type helpers that coerce numbers, texts, booleans and dates, or refuse with
 * ConversionError, NumericOverflow or FieldTooSmall. LoadValue goes back from a cell to the Value
 * for the column's type. Dates are stored as "YYYY-MM-DD HH:MM:SS" text and reached from Jet
 * serial day numbers through a days-from-civil calendar.
 */
#include "platform/dao/value_coercion.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "platform/dao/errors.h"
#include "platform/host/date_parser.h"
#include "util/digits.h"
#include "util/text.h"

namespace wl::dao {
namespace {

// Jet counts dates in days from 30 December 1899; its calendar runs from the year 100 to 9999.
constexpr double kFirstSerial = -657434;  // 1 January 100
constexpr double kLastSerial = 2958465;   // 31 December 9999

// Days from 1 January 1970 of a Gregorian date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so the leap day ends the year: January and February become
  // months 10 and 11 of the year before. Trace for 1970-01-01: y=1969, era=4, yoe=369, doy=306,
  // doe=135080, and 4*146097+135080-719468 = 0.
  y -= m <= 2 ? 1 : 0;
  // Floor division, so negative years fall in the right 400-year era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil: z counts days from 1970-01-01, so 0 gives 1970-01-01.
host::Date CivilFromDays(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
  return host::Date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// Serial = days - kSerialEpoch: 1899-12-30 is serial 0, 1899-12-31 is 1, 1900-01-01 is 2.
const std::int64_t kSerialEpoch = DaysFromCivil(1899, 12, 30);

double SerialOf(const host::Date& date) {
  return static_cast<double>(DaysFromCivil(date.year, date.month, date.day) - kSerialEpoch);
}

// The date stored for a DATETIME column: ISO text with the time of day, "1998-03-05 00:00:00".
// Formatted by hand: this runs for several columns of every row.
void StoreIsoDate(const host::Date& date, int secondsOfDay, Cell& cell) {
  // The template holds the separators, so put only overwrites digits. It has exactly 19 characters
  // and no NUL, so sizeof text is the text's length.
  char text[19] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0',
                   ' ', '0', '0', ':', '0', '0', ':', '0', '0'};
  const auto put = [&](int value, int width, int at) {
    util::PutDigits(static_cast<std::uint32_t>(value), width, text + at);
  };
  put(date.year, 4, 0);
  put(date.month, 2, 5);
  put(date.day, 2, 8);
  // secondsOfDay 3661 gives 01:01:01.
  put(secondsOfDay / 3600, 2, 11);
  put(secondsOfDay / 60 % 60, 2, 14);
  put(secondsOfDay % 60, 2, 17);
  cell.SetText(std::string_view(text, sizeof text));
}

// The date of a text in exactly the form StoreIsoDate writes, read back without the general
// parser (a date column's value is read back for every row of some tables). None for any other
// text, even one the parser reads: the parser decides those.
std::optional<host::Date> IsoDateOf(std::string_view text) {
  // The separators sit at fixed positions, as in "1998-03-05 00:00:00".
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const auto number = [&](std::size_t at, std::size_t width, int& out) {
    out = 0;
    for (std::size_t i = at; i < at + width; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      out = out * 10 + (text[i] - '0');
    }
    return true;
  };
  host::Date date;
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  if (!number(0, 4, date.year) || !number(5, 2, date.month) || !number(8, 2, date.day) ||
      !number(11, 2, hours) || !number(14, 2, minutes) || !number(17, 2, seconds)) {
    return std::nullopt;
  }
  // The time is checked for range but dropped: only the date is returned.
  if (hours > 23 || minutes > 59 || seconds > 59 || !host::IsValidDate(date)) return std::nullopt;
  return date;
}

enum class NumberParse { kOk, kNotANumber, kOverflow };

// A text that is wholly a decimal number (blanks around it allowed), as VBA's CDbl reads it.
NumberParse ParseWholeNumber(std::string_view text, double& out) {
  text = util::Trim(text, util::kBlankOrTab);
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::size_t i = 0;
  std::size_t digits = 0;
  // Digits on both sides of the point are counted together, so "5." and ".5" are numbers but "."
  // and "" are not.
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
    ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
      ++i, ++digits;
  }
  if (digits == 0) return NumberParse::kNotANumber;
  // An exponent needs at least one digit: "1e" and "1e+" are not numbers.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t exponentDigits = 0;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
      ++j;
      ++exponentDigits;
    }
    if (exponentDigits == 0) return NumberParse::kNotANumber;
    i = j;
  }
  // Anything left over, as in "12abc" or "1,000", is not a number.
  if (i != text.size()) return NumberParse::kNotANumber;
  // The sign was removed above because from_chars takes no leading '+'; it is applied at the end.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  if (ec == std::errc::result_out_of_range) {
    // from_chars also reports an underflow this way; a tiny number is simply zero.
    const bool huge = text.find_first_of("eE") == std::string_view::npos ||
                      text[text.find_first_of("eE") + 1] != '-';
    // Huge means no exponent or a non-negative one: "1e400" overflows, "1e-400" becomes 0. The
    // character after 'e' exists, because an exponent needs digits.
    if (huge) return NumberParse::kOverflow;
    out = 0;
  } else if (ec != std::errc() || end != text.data() + text.size()) {
    return NumberParse::kNotANumber;
  }
  if (negative) out = -out;
  return NumberParse::kOk;
}

std::size_t CountCharacters(std::string_view utf8) {
  std::size_t count = 0;
  for (const char c : utf8)
    count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return count;
}

// The shortest decimal text that reads back as the same number ("12.5", "1E+20").
std::string_view ShortestText(double number, std::array<char, 40>& buffer) {
  // to_chars with no format gives the shortest text that reads back as the same number, with a
  // lower-case 'e' that is raised to 'E'.
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  (void)ec;  // 40 characters hold every double
  for (char* p = buffer.data(); p != end; ++p) {
    if (*p == 'e') *p = 'E';
  }
  return std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

template <class Integer>
std::string_view IntegerText(Integer number, std::array<char, 40>& buffer) {
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  (void)ec;
  return std::string_view(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
}

// The number a value stands for, for the number, date and yes/no columns.
Status NumberOf(const ValueView::Variant& value, double& out) {
  struct Visitor {
    double& out;
    Status operator()(Null) const { return errors::ConversionError(); }
    Status operator()(std::string_view text) const {
      switch (ParseWholeNumber(text, out)) {
        case NumberParse::kOk:
          return Status::Ok();
        case NumberParse::kOverflow:
          return errors::NumericOverflow();
        case NumberParse::kNotANumber:
          break;
      }
      return errors::ConversionError();
    }
    Status operator()(double number) const {
      if (!std::isfinite(number)) return errors::ConversionError();
      out = number;
      return Status::Ok();
    }
    Status operator()(std::int16_t number) const {
      out = number;
      return Status::Ok();
    }
    Status operator()(std::int32_t number) const {
      out = number;
      return Status::Ok();
    }
    Status operator()(bool truth) const {
      out = truth ? -1 : 0;  // Jet's True is -1
      return Status::Ok();
    }
    Status operator()(const host::Date& date) const {
      if (!host::IsValidDate(date)) return errors::ConversionError();
      // A date becomes its serial: 1900-01-01 is 2.
      out = SerialOf(date);
      return Status::Ok();
    }
  };
  return std::visit(Visitor{out}, value);
}

Status StoreText(const Column& column, const ValueView::Variant& value, Cell& cell) {
  std::array<char, 40> buffer;  // NOLINT: filled before it is read
  std::string_view text;
  // Each kind of value becomes its text; NumberOf is not used here, so a text is never parsed.
  if (const auto* view = std::get_if<std::string_view>(&value)) {
    text = *view;
  } else if (const auto* number = std::get_if<double>(&value)) {
    if (!std::isfinite(*number)) return errors::ConversionError();
    text = ShortestText(*number, buffer);
  } else if (const auto* small = std::get_if<std::int16_t>(&value)) {
    text = IntegerText(*small, buffer);
  } else if (const auto* large = std::get_if<std::int32_t>(&value)) {
    text = IntegerText(*large, buffer);
  } else if (const auto* truth = std::get_if<bool>(&value)) {
    // Booleans become the words True and False, not -1 and 0.
    text = *truth ? "True" : "False";
  } else if (const auto* date = std::get_if<host::Date>(&value)) {
    if (!host::IsValidDate(*date)) return errors::ConversionError();
    const std::string formatted = host::FormatDate(*date);
    std::copy(formatted.begin(), formatted.end(), buffer.begin());
    text = std::string_view(buffer.data(), formatted.size());
  }
  // A text has no more characters than bytes: only a long one needs counting.
  if (column.type == FieldType::kText && text.size() > std::size_t(column.size) &&
      CountCharacters(text) > std::size_t(column.size)) {
    // Only Text has a limit; Memo has none. Size 3 with "héé" (5 bytes, 3 characters) fits.
    return errors::FieldTooSmall();
  }
  cell.SetText(text);
  return Status::Ok();
}

Status StoreNumber(const Column& column, const ValueView::Variant& value, Cell& cell) {
  double number = 0;
  if (Status status = NumberOf(value, number); !status.ok()) return status;
  switch (column.type) {
    case FieldType::kDouble:
      cell.SetReal(number);
      return Status::Ok();
    case FieldType::kSingle:
      // Within float range the value is rounded to float precision and kept as a double: 0.1
      // becomes 0.100000001490116...
      if (std::fabs(number) > std::numeric_limits<float>::max()) return errors::NumericOverflow();
      cell.SetReal(static_cast<float>(number));
      return Status::Ok();
    case FieldType::kCurrency: {
      // Currency keeps four decimals: 1.23456 scales to 12345.6 and rounds to 12346, giving
      // 1.2346. The limit is the int64 range of scaled units.
      const double scaled = std::nearbyint(number * 10000);
      if (std::fabs(scaled) > 9.2233720368547758e18) return errors::NumericOverflow();
      cell.SetReal(scaled / 10000);
      return Status::Ok();
    }
    default:
      break;
  }
  // Whole-number columns round half to even, as Jet does (2.5 becomes 2).
  const double rounded = std::nearbyint(number);
  // Long takes the int32 range, Integer int16, Byte 0..255; 255.5 rounds to 256 and overflows a
  // Byte.
  double low = std::numeric_limits<std::int32_t>::min();
  double high = std::numeric_limits<std::int32_t>::max();
  if (column.type == FieldType::kInteger) {
    low = std::numeric_limits<std::int16_t>::min();
    high = std::numeric_limits<std::int16_t>::max();
  } else if (column.type == FieldType::kByte) {
    low = 0;
    high = 255;
  }
  if (rounded < low || rounded > high) return errors::NumericOverflow();
  cell.SetInteger(static_cast<std::int64_t>(rounded));
  return Status::Ok();
}

Status StoreDate(const ValueView::Variant& value, Cell& cell) {
  // Dates and parsed texts are stored at midnight.
  if (const auto* date = std::get_if<host::Date>(&value)) {
    if (!host::IsValidDate(*date)) return errors::ConversionError();
    StoreIsoDate(*date, 0, cell);
    return Status::Ok();
  }
  if (const auto* text = std::get_if<std::string_view>(&value)) {
    const std::optional<host::Date> date = host::ParseDate(*text);
    if (!date) return errors::ConversionError();
    StoreIsoDate(*date, 0, cell);
    return Status::Ok();
  }
  // Neither booleans nor Null are dates.
  if (std::holds_alternative<bool>(value) || std::holds_alternative<Null>(value)) {
    return errors::ConversionError();
  }
  double serial = 0;
  if (Status status = NumberOf(value, serial); !status.ok()) return status;
  // The upper bound admits any time of day on the last day.
  if (serial < kFirstSerial || serial >= kLastSerial + 1) return errors::ConversionError();
  const double day = std::floor(serial);
  // The fraction of a day becomes rounded seconds, and % 86400 turns a fraction that rounds to a
  // full day into 00:00 of the same day. Serial 2.5 gives "1900-01-01 12:00:00".
  const int seconds = static_cast<int>(std::lround((serial - day) * 86400)) % 86400;
  StoreIsoDate(CivilFromDays(static_cast<std::int64_t>(day) + kSerialEpoch), seconds, cell);
  return Status::Ok();
}

Status StoreYesNo(const ValueView::Variant& value, Cell& cell) {
  // After trimming, the words match without regard to case, so " yes " and "TRUE" give 1. Other
  // texts go on to number parsing: "0" gives 0, "2" gives 1, "maybe" a ConversionError.
  if (const auto* text = std::get_if<std::string_view>(&value)) {
    const std::string_view word = util::Trim(*text, util::kBlankOrTab);
    for (const std::string_view yes : {"True", "Yes", "On"}) {
      if (util::EqualsIgnoringCase(word, yes)) {
        cell.SetInteger(1);
        return Status::Ok();
      }
    }
    for (const std::string_view no : {"False", "No", "Off"}) {
      if (util::EqualsIgnoringCase(word, no)) {
        cell.SetInteger(0);
        return Status::Ok();
      }
    }
  }
  // Dates are refused for a yes/no column.
  if (std::holds_alternative<host::Date>(value)) return errors::ConversionError();
  double number = 0;
  if (Status status = NumberOf(value, number); !status.ok()) return status;
  // Stored as 1 or 0, although NumberOf gives -1 for True; any nonzero number is 1.
  cell.SetInteger(number != 0 ? 1 : 0);
  return Status::Ok();
}

// Variant columns keep the value's own kind; only booleans become 1 or 0 and dates ISO text at
// midnight.
Status StoreAsGiven(const ValueView::Variant& value, Cell& cell) {
  struct Visitor {
    Cell& cell;
    void operator()(Null) const { cell.SetNull(); }
    void operator()(std::string_view text) const { cell.SetText(text); }
    void operator()(double number) const { cell.SetReal(number); }
    void operator()(std::int16_t number) const { cell.SetInteger(number); }
    void operator()(std::int32_t number) const { cell.SetInteger(number); }
    void operator()(bool truth) const { cell.SetInteger(truth ? 1 : 0); }
    void operator()(const host::Date& date) const { StoreIsoDate(date, 0, cell); }
  };
  std::visit(Visitor{cell}, value);
  return Status::Ok();
}

// A text cell counts as a number only when it is wholly a decimal number.
std::optional<double> CellNumber(const Cell& cell) {
  switch (cell.kind) {
    case Cell::Kind::kReal:
      return cell.real;
    case Cell::Kind::kInteger:
      return static_cast<double>(cell.integer);
    case Cell::Kind::kText: {
      double number = 0;
      if (ParseWholeNumber(cell.text, number) == NumberParse::kOk) return number;
      return std::nullopt;
    }
    case Cell::Kind::kNull:
      break;
  }
  return std::nullopt;
}

// A value result built in place (moving a Value temporary into a Result trips GCC's
// maybe-uninitialized warning under the sanitizers).
template <class T>
Result<Value> Give(T&& value) {
  return Result<Value>(std::in_place, std::forward<T>(value));
}

}  // namespace

// The text alternative becomes a view into the Value's string, so this ValueView must not outlive
// that Value.
ValueView::ValueView(const Value& value) {
  std::visit(
      [this](const auto& item) {
        using T = std::decay_t<decltype(item)>;
        if constexpr (std::is_same_v<T, std::string>) {
          value_ = std::string_view(item);
        } else {
          value_ = item;
        }
      },
      value);
}

Status StoreValue(const Column& column, const ValueView& value, Cell& cell) {
  const ValueView::Variant& v = value.get();
  // Nearly every value of a conversion is a text that fits its text column or a number for a
  // DOUBLE: those are stored as StoreText and StoreNumber would, without their dispatch.
  if (const auto* text = std::get_if<std::string_view>(&v)) {
    // A text no longer in bytes than the size has no more characters than that, so no counting is
    // needed; longer texts go to StoreText, which counts.
    if (column.type == FieldType::kMemo ||
        (column.type == FieldType::kText && text->size() <= std::size_t(column.size))) {
      cell.SetText(*text);
      return Status::Ok();
    }
  } else if (const auto* number = std::get_if<double>(&v)) {
    // Non-finite doubles fall through to StoreNumber, whose NumberOf refuses them.
    if (column.type == FieldType::kDouble && std::isfinite(*number)) {
      cell.SetReal(*number);
      return Status::Ok();
    }
  }
  // Tested after the fast paths, which never match Null.
  if (std::holds_alternative<Null>(v)) {
    // Whether the column may hold Null is the table's business, decided at Update.
    cell.SetNull();
    return Status::Ok();
  }
  switch (column.type) {
    case FieldType::kText:
    case FieldType::kMemo:
      return StoreText(column, v, cell);
    case FieldType::kDouble:
    case FieldType::kSingle:
    case FieldType::kCurrency:
    case FieldType::kLong:
    case FieldType::kInteger:
    case FieldType::kByte:
      return StoreNumber(column, v, cell);
    case FieldType::kDateTime:
      return StoreDate(v, cell);
    case FieldType::kYesNo:
      return StoreYesNo(v, cell);
    case FieldType::kVariant:
      break;
  }
  return StoreAsGiven(v, cell);
}

Result<Value> LoadValue(const Column& column, const Cell& cell) {
  // A Null cell gives Null whatever the column's type.
  if (cell.kind == Cell::Kind::kNull) return Give(Null{});
  switch (column.type) {
    case FieldType::kText:
    case FieldType::kMemo: {
      // Numbers stored in a text column come back as text: the real 12.5 gives "12.5".
      if (cell.kind == Cell::Kind::kText) return Give(cell.text);
      std::array<char, 40> buffer;  // NOLINT: filled before it is read
      if (cell.kind == Cell::Kind::kReal) return Give(std::string(ShortestText(cell.real, buffer)));
      return Give(std::string(IntegerText(cell.integer, buffer)));
    }
    case FieldType::kDouble:
    case FieldType::kSingle:
    case FieldType::kCurrency: {
      const std::optional<double> number = CellNumber(cell);
      if (!number) return errors::ConversionError();
      return Give(*number);
    }
    case FieldType::kLong:
    case FieldType::kInteger:
    case FieldType::kByte: {
      const std::optional<double> number = CellNumber(cell);
      if (!number) return errors::ConversionError();
      // Rounds half to even as on store; Integer and Byte both come back as int16.
      const double rounded = std::nearbyint(*number);
      if (column.type == FieldType::kLong) {
        if (rounded < std::numeric_limits<std::int32_t>::min() ||
            rounded > std::numeric_limits<std::int32_t>::max()) {
          return errors::NumericOverflow();
        }
        return Give(static_cast<std::int32_t>(rounded));
      }
      if (rounded < std::numeric_limits<std::int16_t>::min() ||
          rounded > std::numeric_limits<std::int16_t>::max()) {
        return errors::NumericOverflow();
      }
      return Give(static_cast<std::int16_t>(rounded));
    }
    case FieldType::kDateTime: {
      // Our own ISO form is read directly; any other text goes to the general parser. Either way
      // the time of day is dropped.
      if (cell.kind == Cell::Kind::kText) {
        if (const std::optional<host::Date> iso = IsoDateOf(cell.text)) return Give(*iso);
        const std::optional<host::Date> date = host::ParseDate(cell.text);
        if (!date) return errors::ConversionError();
        return Give(*date);
      }
      // Here the cell is neither Null nor text, so it holds a real or an integer and CellNumber
      // has a value.
      const double serial = *CellNumber(cell);
      if (serial < kFirstSerial || serial >= kLastSerial + 1) return errors::ConversionError();
      return Give(CivilFromDays(static_cast<std::int64_t>(std::floor(serial)) + kSerialEpoch));
    }
    case FieldType::kYesNo: {
      const std::optional<double> number = CellNumber(cell);
      if (!number) return errors::ConversionError();
      return Give(*number != 0);
    }
    case FieldType::kVariant:
      break;
  }
  // Variant gives text and reals as they are; an integer within int32 comes back as int32, a
  // larger one as a double (3000000000 gives 3e9).
  switch (cell.kind) {
    case Cell::Kind::kText:
      return Give(cell.text);
    case Cell::Kind::kReal:
      return Give(cell.real);
    default:
      break;
  }
  if (cell.integer >= std::numeric_limits<std::int32_t>::min() &&
      cell.integer <= std::numeric_limits<std::int32_t>::max()) {
    return Give(static_cast<std::int32_t>(cell.integer));
  }
  return Give(static_cast<double>(cell.integer));
}

// "VARCHAR(50)" gives kText with size 50, "text" gives kMemo, "CHAR" gives kText with size 255,
// and an unknown name gives kVariant.
FieldType TypeOfDeclaration(std::string_view declared, int& size) {
  size = 0;
  std::string base;
  std::size_t i = 0;
  while (i < declared.size() && declared[i] != '(') {
    const unsigned char c = static_cast<unsigned char>(declared[i++]);
    // Blanks are dropped and letters raised, so "double precision" becomes DOUBLEPRECISION and is
    // a Variant.
    if (!std::isspace(c)) base.push_back(static_cast<char>(std::toupper(c)));
  }
  bool hasSize = false;
  if (i < declared.size()) {
    int number = 0;
    const char* begin = declared.data() + i + 1;
    const auto [end, ec] = std::from_chars(begin, declared.data() + declared.size(), number);
    // The size must come right after the parenthesis and be positive: "TEXT(0)" and "TEXT( 50)"
    // are Memo. "NUMERIC(10,2)" reads 10, which is reset below.
    hasSize = ec == std::errc() && end != begin && number > 0;
    if (hasSize) size = number;
  }
  if (base == "TEXT" || base == "VARCHAR" || base == "CHAR" || base == "NVARCHAR" ||
      base == "NCHAR" || base == "ALPHANUMERIC" || base == "STRING") {
    if (hasSize) return FieldType::kText;
    if (base == "TEXT") return FieldType::kMemo;
    size = 255;  // Jet's text column without a size
    return FieldType::kText;
  }
  // Only text types report a size; every other type gives 0.
  size = 0;
  if (base == "LONGTEXT" || base == "MEMO" || base == "NOTE" || base == "LONGCHAR") {
    return FieldType::kMemo;
  }
  if (base == "DOUBLE" || base == "FLOAT" || base == "FLOAT8" || base == "NUMBER" ||
      base == "NUMERIC" || base == "DECIMAL") {
    return FieldType::kDouble;
  }
  if (base == "SINGLE" || base == "REAL" || base == "FLOAT4") return FieldType::kSingle;
  if (base == "CURRENCY" || base == "MONEY") return FieldType::kCurrency;
  if (base == "LONG" || base == "INT" || base == "INTEGER" || base == "INTEGER4") {
    return FieldType::kLong;
  }
  if (base == "SMALLINT" || base == "SHORT" || base == "INTEGER2") return FieldType::kInteger;
  if (base == "BYTE" || base == "TINYINT" || base == "INTEGER1") return FieldType::kByte;
  if (base == "DATETIME" || base == "DATE" || base == "TIME" || base == "TIMESTAMP") {
    return FieldType::kDateTime;
  }
  if (base == "YESNO" || base == "BIT" || base == "BOOLEAN" || base == "LOGICAL") {
    return FieldType::kYesNo;
  }
  return FieldType::kVariant;
}

}  // namespace wl::dao
