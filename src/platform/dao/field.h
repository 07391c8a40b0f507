#pragma once

#include <string>

#include "platform/dao/status.h"
#include "platform/dao/value.h"

namespace wl::dao {

class Recordset;

// One column of a record set's pending row. Owned by its Recordset and valid while the
// record set lives.
class Field {
 public:
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  const std::string& Name() const;
  FieldType Type() const;
  // The largest number of characters a kText field takes; 0 for other types.
  int Size() const;
  int Ordinal() const { return ordinal_; }

  // Converts the value to the column's type, as Jet does, and keeps it in the pending row.
  // On failure the column keeps what it held. Failures: kUpdateWithoutAddNew (no pending
  // row), kFieldTooSmall (a text longer than a kText column), kConversionError (a value the
  // type cannot take, such as a text that is not wholly a number for a number column or no
  // date for a kDateTime column), kNumericOverflow (a number outside the type's range).
  Status SetValue(ValueView value);

  // The column's value in the pending row, in the column's own type: a text column gives a
  // std::string, kDouble a double, kInteger an int16_t, kLong an int32_t, kYesNo a bool,
  // kDateTime a host::Date; a column never set gives its default, or Null.
  // kNoCurrentRecord when there is no pending row.
  Result<Value> GetValue() const;

 private:
  friend class Recordset;
  Field(Recordset* owner, int ordinal) : owner_(owner), ordinal_(ordinal) {}

  Recordset* owner_;
  int ordinal_;
};

}  // namespace wl::dao
