#pragma once

#include <string>
#include <utility>
#include <variant>

namespace wl::util {

// The outcome of one operation below the front ends: success, or a failure carrying a number
// and a message. The database layer's numbers follow the Jet engine's (3022 for a duplicate
// key), so a failure reads like the original engine's; other layers use the numbers of their
// own kind (an errno, a record manager status) or kGeneralFailure. Cheap to copy when ok.
class [[nodiscard]] Status {
 public:
  Status() = default;
  // The number of a failure that has no number of its own kind.
  static constexpr int kGeneralFailure = -1;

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

}  // namespace wl::util
