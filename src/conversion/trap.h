#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>
#include <utility>

#include "conversion/conversion_run.h"
#include "conversion/observers.h"
#include "legacy/gateway.h"
#include "platform/dao/status.h"
#include "platform/host/codepage.h"

namespace wl::conversion {

// The one failure trap of a run. Every statement of the driver and the writers runs through
// Attempt: a failed statement adds one to the run's error count (and to its table's tally),
// is told to the observer, and execution goes on with the next statement. The trap never
// shows anything.
//
// REQUIRES: run, gateway and codePage outlive the trap.
class Trap {
 public:
  Trap(ConversionRun& run, const legacy::Gateway& gateway, const host::CodePage& codePage,
       FailureObserver* observer)
      : run_(run), gateway_(gateway), codePage_(codePage), observer_(observer) {}

  // Runs `statement` (a callable answering a dao::Status) as one unit of the trap; answers
  // whether it succeeded.
  template <typename Statement>
  bool Attempt(std::optional<Table> table, std::string_view name, std::optional<int> ordinal,
               Statement&& statement) {
    static_assert(std::is_same_v<std::invoke_result_t<Statement>, dao::Status>);
    const dao::Status status = std::forward<Statement>(statement)();
    if (status.ok()) return true;
    Count(table, name, ordinal, status, /*onRow=*/true);
    return false;
  }

  // Counts a statement known to have failed. No table: a statement of the run as a whole.
  // The observer is told the linking fields of the record buffers as they stand, and for a
  // statement on a row of `table` (`onRow`) the fields of the records the row came from, and
  // for a duplicate whose stored row was found, how the two compare (see Failure).
  void Count(std::optional<Table> table, std::string_view name, std::optional<int> ordinal,
             const dao::Status& status, bool onRow = false,
             std::optional<bool> sameAsStored = std::nullopt,
             std::span<const std::string_view> differs = {});

  // Counts a row of `table` that was stored and then lost with a failed commit, as one failed
  // statement "Commit" named by the linking fields kept for it (raw bytes of the old record:
  // the vehicle key; the event's date and number too for the other tables). Its table's
  // stored tally goes down by one.
  void CountLost(Table table, std::string_view vehicleKey, std::string_view eventDate,
                 std::string_view eventNumber, RecordAddress address, const dao::Status& status);

  // The address of the old record that `table`'s next rows come from, told with every
  // failure on one of them.
  void SetPosition(Table table, RecordAddress address) {
    positions_[static_cast<std::size_t>(table)] = address;
  }

 private:
  void Tell(std::optional<Table> table, std::string_view vehicleKey, std::string_view eventDate,
            std::string_view eventNumber, std::string_view name, std::optional<int> ordinal,
            const dao::Status& status, bool onRow, RecordAddress address,
            std::optional<bool> sameAsStored = std::nullopt,
            std::span<const std::string_view> differs = {});

  ConversionRun& run_;
  const legacy::Gateway& gateway_;
  const host::CodePage& codePage_;
  FailureObserver* observer_;
  std::array<RecordAddress, kTableCount> positions_{kNoAddress, kNoAddress, kNoAddress, kNoAddress};
};

}  // namespace wl::conversion
