#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dao/value.h"

namespace wl::dao {

// One value of a pending row, already in the form it is bound to the INSERT with. Text keeps
// its capacity from row to row, so setting a text of a usual length allocates nothing.
struct Cell {
  enum class Kind : std::uint8_t { kNull, kText, kReal, kInteger };
  Kind kind = Kind::kNull;
  double real = 0;
  std::int64_t integer = 0;
  std::string text;

  void SetNull() { kind = Kind::kNull; }
  void SetReal(double value) {
    kind = Kind::kReal;
    real = value;
  }
  void SetInteger(std::int64_t value) {
    kind = Kind::kInteger;
    integer = value;
  }
  void SetText(std::string_view value) {
    kind = Kind::kText;
    text.assign(value.data(), value.size());
  }
};

// A table column as a record set sees it: read once when the record set opens.
struct Column {
  std::string name;
  FieldType type = FieldType::kVariant;
  int size = 0;  // characters, for kText only
  Cell initial;  // what AddNew puts into the pending row: the column's default, or Null
};

// The Jet type of an SQLite declared type such as "TEXT(24)", "LONGTEXT" or "DOUBLE";
// `size` receives the number in brackets of a kText type.
FieldType TypeOfDeclaration(std::string_view declared, int& size);

}  // namespace wl::dao
