/*
 * Reads and writes one column of its Recordset's pending row, using its ordinal to index the
 * record set's columns_ and pending_ and checking editing_. Both value calls refuse when no edit
 * is open. Conversion is left to StoreValue and LoadValue, which receive the column description
 * and the pending slot.
 */
#include "platform/dao/field.h"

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
  return StoreValue(owner_->columns_[ordinal_], value, owner_->pending_[ordinal_]);
}

Result<Value> Field::GetValue() const {
  if (!owner_->editing_) return errors::NoCurrentRecord();
  return LoadValue(owner_->columns_[ordinal_], owner_->pending_[ordinal_]);
}

}  // namespace wl::dao
