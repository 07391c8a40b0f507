/*
 * Builds the failure Statuses of the layer: fixed messages with the engine's codes, and
 * FromSqlite, which turns an SQLite result into one of them. FromSqlite first reads the extended
 * code to name constraint failures, using the constraint text from SQLite's message. It then falls
 * back to the primary code to tell apart locks, full disks, I/O errors, lack of memory, read-only
 * files and unreadable files. For disk and I/O failures it looks for the operating system's errno,
 * trying the connection first, then the log file, then the database file, and appends the system's
 * wording to the message.
 */
#include "platform/dao/errors.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "util/text.h"

namespace wl::dao {

namespace errors {
namespace {

using util::Quoted;

// The text SQLite puts after the colon of a constraint message: "vehicle.VEHICLE_KEY".
std::string_view AfterColon(std::string_view message) {
  // For "UNIQUE constraint failed: vehicle.VEHICLE_KEY" this gives "vehicle.VEHICLE_KEY"; a
  // message without ": " gives an empty view. The result points into message, so message must
  // outlive it.
  const auto colon = message.find(": ");
  return colon == std::string_view::npos ? std::string_view{} : message.substr(colon + 2);
}

// The system's word for an operating-system error behind a failed SQLite call; SQLite's own
// message says no more than "disk I/O error".
std::string SystemCause(int error) {
  // Zero means no known cause and gives an empty string rather than strerror's text for 0.
  return error != 0 ? std::string(std::strerror(error)) : std::string();
}

// The operating system's error behind a failed write or read of `db`. SQLite keeps it with
// the file that failed, the log or the database file; its connection-wide copy is often lost.
int SystemError(sqlite3* db) {
  if (db == nullptr) return 0;
  // The connection-wide copy is tried first; only when it is 0 are the files asked.
  if (const int error = sqlite3_system_errno(db); error != 0) return error;
  int error = 0;
  sqlite3_file* log = nullptr;
  // Each step may come up empty: no log file open, a file without methods, or a failed query. Any
  // of these falls through to the database file below.
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK &&
      log != nullptr && log->pMethods != nullptr &&
      log->pMethods->xFileControl(log, SQLITE_FCNTL_LAST_ERRNO, &error) == SQLITE_OK &&
      error != 0) {
    return error;
  }
  // A failed query of the database file means no cause is known, and 0 is returned.
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_LAST_ERRNO, &error) != SQLITE_OK) return 0;
  return error;
}

bool OutOfSpace(int error) {
  return error == ENOSPC || error == EFBIG || error == EDQUOT;
}

Status DiskFull(int error) {
  // A full disk, a full quota and the process's file-size limit all stop the file growing.
  std::string message = "Not enough space on disk.";
  // The system's wording is added only for these three causes; 0 or any other error leaves the
  // plain sentence.
  if (OutOfSpace(error)) message += " (" + SystemCause(error) + ")";
  return Status::Error(kDiskFull, std::move(message));
}

}  // namespace

Status FileNotFound(std::string_view path) {
  return Status::Error(kFileNotFound, "Could not find file " + Quoted(path) + ".");
}
Status InvalidPath(std::string_view path) {
  return Status::Error(kInvalidPath, Quoted(path) +
                                         " is not a valid path. Make sure that the path name is "
                                         "spelled correctly and that you are connected to the "
                                         "server on which the file resides.");
}
Status CannotOpen(std::string_view path) {
  return Status::Error(kCannotOpenFile, "The database engine cannot open the file " + Quoted(path) +
                                            ". It is already opened exclusively by another "
                                            "user, or you need permission to view its data.");
}
Status UnrecognizedFormat(std::string_view path) {
  return Status::Error(kUnrecognizedFormat, "Unrecognized database format " + Quoted(path) + ".");
}
Status FileInUse(std::string_view path) {
  return Status::Error(kFileInUse, "Could not use " + Quoted(path) + "; file already in use.");
}
Status DatabaseExists(std::string_view path) {
  return Status::Error(kDatabaseExists, "Database " + Quoted(path) + " already exists.");
}
Status ReadOnly() {
  return Status::Error(kReadOnly, "Cannot update. Database or object is read-only.");
}
Status ReadOnlyFolder(std::string_view folder) {
  return Status::Error(kReadOnly, "Cannot update. Database or object is read-only. (The folder " +
                                      Quoted(folder) +
                                      " cannot be written; the database keeps its log file "
                                      "beside it.)");
}
Status BadAccount() {
  return Status::Error(kBadAccount, "Not a valid account name or password.");
}
Status InvalidArgument() {
  return Status::Error(kInvalidArgument, "Invalid argument.");
}
Status NotSupported() {
  return Status::Error(kNotSupported, "Operation is not supported for this type of object.");
}
Status ItemNotFound() {
  return Status::Error(kItemNotFound, "Item not found in this collection.");
}
Status NoCurrentRecord() {
  return Status::Error(kNoCurrentRecord, "No current record.");
}
Status UpdateWithoutAddNew() {
  return Status::Error(kUpdateWithoutAddNew, "Update or CancelUpdate without AddNew or Edit.");
}
Status TableNotFound(std::string_view table) {
  return Status::Error(kTableNotFound, "The database engine cannot find the input table or query " +
                                           Quoted(table) +
                                           ". Make sure it exists and that its name is spelled "
                                           "correctly.");
}
Status TooFewParameters() {
  return Status::Error(kTooFewParameters, "Too few parameters. Expected 1.");
}
Status SyntaxError(std::string_view sql, std::string_view detail) {
  return Status::Error(kSyntaxError, "Syntax error in query expression " + Quoted(sql) + " (" +
                                         std::string(detail) + ").");
}
Status FieldTooSmall() {
  return Status::Error(kFieldTooSmall,
                       "The field is too small to accept the amount of data you attempted to "
                       "add. Try inserting or pasting less data.");
}
Status ConversionError() {
  return Status::Error(kConversionError, "Data type conversion error.");
}
Status NumericOverflow() {
  return Status::Error(kNumericOverflow, "Numeric field overflow.");
}

Status FromSqlite(sqlite3* db, int rc) {
  // Without a connection, rc stands in for the extended code and sqlite3_errstr supplies the
  // message. With a connection, both are read from it, so FromSqlite must be called before any
  // later call on db replaces them.
  const int extended = db != nullptr ? sqlite3_extended_errcode(db) : rc;
  const std::string_view message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  switch (extended) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_ROWID:
      // SQLite names the columns after the colon, so "UNIQUE constraint failed: t.k" ends this
      // message with "(t.k)".
      return Status::Error(kDuplicateKey,
                           "The changes you requested to the table were not successful because "
                           "they would create duplicate values in the index, primary key, or "
                           "relationship. (" +
                               std::string(AfterColon(message)) + ")");
    case SQLITE_CONSTRAINT_NOTNULL:
      // For "NOT NULL constraint failed: t.c" the quoted field is t.c.
      return Status::Error(kRequiredField,
                           "The field " + Quoted(AfterColon(message)) +
                               " cannot contain a Null value because the Required property for "
                               "this field is set to True. Enter a value in this field.");
    case SQLITE_CONSTRAINT_CHECK:
      return Status::Error(kValidationRule,
                           "One or more values are prohibited by the validation rule " +
                               Quoted(AfterColon(message)) +
                               ". Enter a value that the expression for this field can accept.");
    default:
      break;
  }
  // rc & 0xff is the primary code, so an extended code such as SQLITE_IOERR_WRITE, which is
  // SQLITE_IOERR | (3 << 8), lands in the SQLITE_IOERR case.
  switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return Status::Error(kLocked, "Could not update; currently locked.");
    case SQLITE_FULL:
      // SQLite may report a full disk with no errno; DiskFull then gives the message without a
      // cause.
      return DiskFull(SystemError(db));
    case SQLITE_IOERR: {
      const int error = SystemError(db);
      // An I/O error whose errno shows no space, such as ENOSPC, is reported as a full disk rather
      // than a disk or network error.
      if (OutOfSpace(error)) return DiskFull(error);
      std::string detail(message);
      // The detail becomes SQLite's message, then ": ", then the system's wording, for example
      // "disk I/O error: " followed by strerror's text.
      if (error != 0) detail += ": " + SystemCause(error);
      return Status::Error(kDiskOrNetwork, "Disk or network error. (" + detail + ")");
    }
    case SQLITE_NOMEM:
      return Status::Error(kOutOfMemory, "System resource exceeded.");
    case SQLITE_READONLY:
      return ReadOnly();
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
      return Status::Error(kUnrecognizedFormat,
                           "Unrecognized database format. (" + std::string(message) + ")");
    default:
      // Any other code keeps its extended number and SQLite's message, so the failure can still be
      // told apart from others.
      return Status::Error(kReservedError, "Reserved error (" + std::to_string(extended) +
                                               "); there is no message for this error. (" +
                                               std::string(message) + ")");
  }
}

}  // namespace errors
}  // namespace wl::dao
