#include "platform/dao/field.h"

#include <cmath>
#include <cstddef>
#include <variant>

#include "platform/dao/column.h"
#include "platform/dao/errors.h"
#include "platform/dao/recordset.h"
#include "platform/dao/value_coercion.h"

namespace wl::dao {

const std::string& Field::Name() const {
  return owner_->columns_[ordinal_].name;
}

FieldType Field::Type() const {
  return owner_->columns_[ordinal_].type;
}

int Field::Size() const {
  return owner_->columns_[ordinal_].size;
}

Status Field::SetValue(ValueView value) {
  if (!owner_->editing_) return errors::UpdateWithoutAddNew();
  const Column& column = owner_->columns_[ordinal_];
  Cell& cell = owner_->pending_[ordinal_];
  // Nearly every value of a conversion is a text for a text column or a number for a DOUBLE:
  // those that need no conversion and no character count are taken here, as StoreValue would.
  if (const auto* text = std::get_if<std::string_view>(&value.get())) {
    if (column.type == FieldType::kMemo ||
        (column.type == FieldType::kText &&
         text->size() <= static_cast<std::size_t>(column.size))) {
      cell.SetText(*text);
      return Status::Ok();
    }
  } else if (const auto* number = std::get_if<double>(&value.get())) {
    if (column.type == FieldType::kDouble && std::isfinite(*number)) {
      cell.SetReal(*number);
      return Status::Ok();
    }
  }
  return StoreValue(column, value, cell);
}

Result<Value> Field::GetValue() const {
  if (!owner_->editing_) return errors::NoCurrentRecord();
  return LoadValue(owner_->columns_[ordinal_], owner_->pending_[ordinal_]);
}

}  // namespace wl::dao
