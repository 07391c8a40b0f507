#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "platform/host/date.h"

namespace wl::dao {

using Null = std::monostate;

// A column value as the layer hands it out: what `Field::GetValue` returns. Texts are UTF-8.
using Value = std::variant<Null, std::string, double, std::int16_t, std::int32_t, bool, host::Date>;

// A value handed in to `Field::SetValue` without copying it. A text view must stay valid for
// the duration of the call only: the field keeps its own copy.
class ValueView {
 public:
  using Variant =
      std::variant<Null, std::string_view, double, std::int16_t, std::int32_t, bool, host::Date>;

  ValueView(Null) {}                                                      // NOLINT
  ValueView(std::string_view text) : value_(text) {}                      // NOLINT
  ValueView(const char* text) : value_(std::string_view(text)) {}         // NOLINT
  ValueView(const std::string& text) : value_(std::string_view(text)) {}  // NOLINT
  ValueView(double number) : value_(number) {}                            // NOLINT
  ValueView(std::int16_t number) : value_(number) {}                      // NOLINT
  ValueView(std::int32_t number) : value_(number) {}                      // NOLINT
  ValueView(bool truth) : value_(truth) {}                                // NOLINT
  ValueView(host::Date date) : value_(date) {}                            // NOLINT
  ValueView(const Value& value);                                          // NOLINT

  const Variant& get() const { return value_; }

 private:
  Variant value_;
};

// The column types the layer knows, named as Jet names them. The declared type of an SQLite
// column decides: TEXT(n), VARCHAR(n) and CHAR(n) are Text of n characters; LONGTEXT, MEMO,
// NOTE and TEXT without a size are Memo; DOUBLE and FLOAT are Double; SINGLE and REAL are
// Single; CURRENCY and MONEY Currency; LONG, INT and INTEGER Long; SMALLINT and SHORT
// Integer; BYTE and TINYINT Byte; DATETIME, DATE and TIME DateTime; YESNO, BIT, BOOLEAN and
// LOGICAL YesNo. Anything else (or no declared type) is Variant: values are stored as given.
enum class FieldType {
  kText,
  kMemo,
  kDouble,
  kSingle,
  kCurrency,
  kLong,
  kInteger,
  kByte,
  kDateTime,
  kYesNo,
  kVariant,
};

}  // namespace wl::dao
