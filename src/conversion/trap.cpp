#include "conversion/trap.h"

#include <string>

#include "conversion/value_rules.h"

namespace wl::conversion {

void Trap::Count(std::optional<Table> table, std::string_view name, std::optional<int> ordinal,
                 const dao::Status& status) {
  Bump(run_.errorCount);
  if (table) Bump(run_.At(*table).tally.failed);
  if (observer_ == nullptr) return;
  if (table.has_value() && *table != Table::kVehicle) {
    const auto& m = gateway_.MaintenanceRecord;
    Tell(table, m.VehicleKey(), m.EventDate(), m.EventNumber(), name, ordinal, status);
  } else {
    Tell(table, gateway_.VehicleRecord.VehicleKey(), {}, {}, name, ordinal, status);
  }
}

void Trap::CountLost(Table table, std::string_view vehicleKey, std::string_view eventDate,
                     std::string_view eventNumber, const dao::Status& status) {
  Bump(run_.errorCount);
  TableTally& tally = run_.At(table).tally;
  Bump(tally.failed);
  if (tally.stored > 0) --tally.stored;
  Bump(run_.lostRows);
  if (observer_ != nullptr)
    Tell(table, vehicleKey, eventDate, eventNumber, "Commit", std::nullopt, status);
}

void Trap::Tell(std::optional<Table> table, std::string_view vehicleKey, std::string_view eventDate,
                std::string_view eventNumber, std::string_view name, std::optional<int> ordinal,
                const dao::Status& status) {
  // Built only when there is someone to tell: failures are rare, rows are many.
  std::string key;
  std::string date;
  std::string number;
  const bool event = table.has_value() && *table != Table::kVehicle;
  codePage_.AppendUtf8(TrimmedText(vehicleKey), key);
  if (event) {
    codePage_.AppendUtf8(TrimmedText(eventDate), date);
    codePage_.AppendUtf8(TrimmedText(eventNumber), number);
  }
  const Failure failure{table,
                        key,
                        event ? std::optional<std::string_view>(date) : std::nullopt,
                        event ? std::optional<std::string_view>(number) : std::nullopt,
                        ordinal,
                        name,
                        status};
  observer_->OnFailure(failure);
}

}  // namespace wl::conversion
