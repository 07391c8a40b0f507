#pragma once

#include <string_view>

#include "platform/dao/status.h"

namespace wl::output {

// Creates an empty output database at `path` from the built-in schema (the tables vehicle,
// maintenance, parts, images and fuel). Never overwrites: an existing file fails with
// dao::kDatabaseExists and is left alone. When laying down the schema fails, the half-made
// file is removed again.
dao::Status CreateEmptyOutputDatabase(std::string_view path);

}  // namespace wl::output
