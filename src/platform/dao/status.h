#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "util/status.h"

namespace wl::dao {

// Error numbers of the layer. They follow the Jet engine's numbering, so a reject log reads
// like the original engine's messages.
enum ErrorNumber : int {
  kInvalidArgument = 3001,
  kNoCurrentRecord = 3021,
  kUpdateWithoutAddNew = 3020,
  kFileNotFound = 3024,
  kDiskFull = 3026,
  kReadOnly = 3027,
  kBadAccount = 3029,
  kOutOfMemory = 3035,
  kDiskOrNetwork = 3043,
  kInvalidPath = 3044,
  kFileInUse = 3045,
  kCannotOpenFile = 3051,
  kTooFewParameters = 3061,
  kSyntaxError = 3075,
  kTableNotFound = 3078,
  kDatabaseExists = 3204,
  kLocked = 3218,
  kNotSupported = 3251,
  kItemNotFound = 3265,
  kDuplicateKey = 3022,
  kFieldTooSmall = 3163,
  kRequiredField = 3314,
  kValidationRule = 3317,
  kUnrecognizedFormat = 3343,
  kNumericOverflow = 3349,
  kObjectInvalid = 3420,
  kConversionError = 3421,
  kReservedError = 3000,
};

// The layer's outcomes are the system's: the error number travels inside the status.
using Status = util::Status;
template <class T>
using Result = util::Result<T>;

// How far the rows stored through one connection got. Rows are numbered by successful
// Update, from 1, since the connection opened.
struct WriteProgress {
  std::uint64_t stored = 0;     // rows whose Update answered success since the open
  std::uint64_t committed = 0;  // of those, rows in commits that succeeded: in the file for good
  // The first failure that cost the write transaction, and with it the rows committed+1 ..
  // stored (none, when the transaction held no row yet); ok while none did.
  Status failure;
};

}  // namespace wl::dao
