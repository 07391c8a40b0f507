#pragma once

#include "util/table.h"

namespace wl::cli {

using util::kTables;
using util::PerTable;
using util::TableIndex;

}  // namespace wl::cli
