#pragma once

#include <string_view>

#include "platform/dao/status.h"

struct sqlite3;

namespace wl::dao {

// Failures with the engine's numbers and Jet's wording, made in one place so that every
// operation words the same failure the same way.
namespace errors {

Status FileNotFound(std::string_view path);
Status InvalidPath(std::string_view path);
Status CannotOpen(std::string_view path);
Status UnrecognizedFormat(std::string_view path);
Status FileInUse(std::string_view path);
Status DatabaseExists(std::string_view path);
Status ReadOnly();
// The file may be written, but not the folder where its write-ahead log must be made.
Status ReadOnlyFolder(std::string_view folder);
Status BadAccount();
Status InvalidArgument();
Status NotSupported();
Status ItemNotFound();
Status NoCurrentRecord();
Status UpdateWithoutAddNew();
Status TableNotFound(std::string_view table);
Status TooFewParameters();
Status SyntaxError(std::string_view sql, std::string_view detail);
Status FieldTooSmall();
Status ConversionError();
Status NumericOverflow();

// The failure behind an SQLite result code of `db` (its extended code and message).
Status FromSqlite(sqlite3* db, int rc);

}  // namespace errors
}  // namespace wl::dao
