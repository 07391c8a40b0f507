#pragma once

#include <string>
#include <string_view>

#include "platform/dao/status.h"

namespace wl::output {

// Creates an empty output database at `path` from the built-in schema (the tables vehicle,
// maintenance, parts, images and fuel). Never overwrites: an existing file (or link) fails with
// dao::kDatabaseExists and is left alone. The database is made whole under a temporary name in
// the same folder (TemporaryDatabaseName), synced, and given its name by a rename that never
// replaces a file, the folder synced after: whenever the process dies, `path` is either
// absent or an empty database that opens. A failure leaves no file at `path` and no temporary.
// Temporaries that processes no longer running left in the folder are removed first.
dao::Status CreateEmptyOutputDatabase(std::string_view path);

// The name `path`'s database is made under: ".<its name>.<this process>.new-db.tmp" beside it.
std::string TemporaryDatabaseName(const std::string& path);

// Removes from `folder` every temporary database (see TemporaryDatabaseName), with the files
// SQLite keeps beside one, whose process is no longer running; those of running processes are
// being made now and stay. Answers how many files went.
int RemoveAbandonedDatabases(const std::string& folder);

}  // namespace wl::output
