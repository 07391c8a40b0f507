#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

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

// The outcome of one operation: success, or a failure carrying a number and a message,
// like the Err object after a failed DAO call. Cheap to copy when ok.
class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(int number, std::string message) {
    return Status(number, std::move(message));
  }

  bool ok() const { return number_ == 0; }
  int number() const { return number_; }
  const std::string& message() const { return message_; }
  // "3022: The changes you requested ..." or "OK".
  std::string ToString() const;

 private:
  Status(int number, std::string message) : number_(number), message_(std::move(message)) {}
  int number_ = 0;
  std::string message_;
};

// A value or the failure that prevented it. Accessing the value of a failed result is a
// programming error (checked by assertions in debug builds).
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}           // NOLINT
  Result(Status failure) : state_(std::in_place_index<1>, std::move(failure)) {}  // NOLINT
  // Builds the value where it will live.
  template <class... Args>
  explicit Result(std::in_place_t, Args&&... args)
      : state_(std::in_place_index<0>, std::forward<Args>(args)...) {}

  bool ok() const { return state_.index() == 0; }
  // The failure, or Status::Ok() when there is a value.
  Status status() const { return ok() ? Status::Ok() : std::get<1>(state_); }

  T& value() & { return std::get<0>(state_); }
  const T& value() const& { return std::get<0>(state_); }
  T&& value() && { return std::get<0>(std::move(state_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }

 private:
  std::variant<T, Status> state_;
};

// A reference to an object owned elsewhere (a field of a record set), or a failure.
template <class T>
class [[nodiscard]] Result<T&> {
 public:
  Result(T& object) : object_(&object) {}                   // NOLINT
  Result(Status failure) : failure_(std::move(failure)) {}  // NOLINT

  bool ok() const { return object_ != nullptr; }
  const Status& status() const { return failure_; }

  T& value() const { return *object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }

 private:
  T* object_ = nullptr;
  Status failure_;
};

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
