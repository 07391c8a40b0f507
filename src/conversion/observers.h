#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "conversion/conversion_run.h"
#include "platform/dao/status.h"

namespace wl::conversion {

// What a run tells its front end while it goes; the front end decides what the person sees
// (the window: the pointer, the counters and a yield to waiting events). How the run ended
// comes back as data, in Converter::Result.
class RunEvents {
 public:
  virtual ~RunEvents() = default;
  // Before the output database is opened: nothing has been read or written yet.
  virtual void RunStarting() = 0;
  // After every row, stored or not: `count` is its table's rows attempted, `text` that count
  // as the counters show it. Once per row, so it must cost next to nothing.
  virtual void RowWritten(Table table, std::int32_t count, std::string_view text) = 0;
};

// A field of an old record by its name, with its text.
struct NamedText {
  std::string_view name;
  std::string_view text;
};

// One failed statement of a run. The views are valid during the call only.
struct Failure {
  // None for a statement of the run as a whole (the final commit).
  std::optional<Table> table;
  // The old record's linking fields, trimmed, in UTF-8: the vehicle's key for a vehicle row;
  // the maintenance event's key, date and number (as filled) for the other three tables.
  std::string_view vehicleKey;
  std::optional<std::string_view> eventDate;
  std::optional<std::string_view> eventNumber;
  // The column whose step failed, or none for a statement on the whole row.
  std::optional<int> ordinal;
  // "AddNew", "Update" or "Value" (a column step); "Get First", "Get Next" or
  // "Get Greater or Equal" for a read that could not be made; "Flush" for the final commit.
  std::string_view statement;
  const dao::Status& status;  // the database's number and message
  // For a statement on a row (AddNew, Value, Update): every field of the old record the row
  // came from, by its layout's name, in UTF-8 with trailing blanks removed. For a part or
  // picture row, `event` holds the maintenance record's linking fields the row took (its
  // EventNumber as filled). Empty for any other statement.
  std::span<const NamedText> record = {};
  std::span<const NamedText> event = {};
  // For an Update refused as a duplicate key whose stored row was found: whether the refused
  // row holds the stored row's values (columns made from today's date are not compared), and
  // when it does not, the names of the columns that differ. None for any other failure.
  std::optional<bool> sameAsStored = {};
  std::span<const std::string_view> differs = {};
  // For a statement on a row, and for a row lost with a failed commit: the address of the old
  // record the row came from, when the record manager named one.
  std::optional<RecordAddress> position = std::nullopt;
};

// Old records that became no row without a failed statement, told once the run has ended:
// each unmatched record on its own, and the records not reached or not converted as one count
// per table. The views are valid during the call only.
struct Unconverted {
  Table table;
  // "unmatched", "not_reached" or "not_converted".
  std::string_view outcome;
  std::int64_t count = 1;
  // Why, in words: what was looked for and not found, or what kept the records back.
  std::string_view reason;
  // An unmatched record: its address, its linking fields as the rejects name them (trimmed,
  // UTF-8; the event date and number where its table has them), and all of its fields.
  std::optional<RecordAddress> position = std::nullopt;
  std::string_view vehicleKey = {};
  std::optional<std::string_view> eventDate = std::nullopt;
  std::optional<std::string_view> eventNumber = std::nullopt;
  std::span<const NamedText> record = {};
  // Records not reached: the old file, and the read that met its damage when there was one.
  std::string_view file = {};
  std::optional<int> status = std::nullopt;
  std::optional<int> operation = std::nullopt;
  // Their damaged pages, once the record manager can name them (`pagesKnown`).
  std::span<const std::uint32_t> pages = {};
  bool pagesKnown = false;
};

// Told of every failure the run's trap counts, in order, and then of the old records that
// became no row otherwise; the command line writes them to its rejects log. It must not call
// back into the run.
class FailureObserver {
 public:
  virtual ~FailureObserver() = default;
  virtual void OnFailure(const Failure& failure) = 0;
  virtual void OnUnconverted(const Unconverted& records) = 0;
};

}  // namespace wl::conversion
