#pragma once

#include "platform/dao/column.h"
#include "platform/dao/status.h"
#include "platform/dao/value.h"

namespace wl::dao {

// Converts `value` to the column's type as Jet does and puts it into `cell`; on failure the
// cell is left as it was.
Status StoreValue(const Column& column, const ValueView& value, Cell& cell);

// What `cell` holds, in the column's own type.
Result<Value> LoadValue(const Column& column, const Cell& cell);

}  // namespace wl::dao
