#include "conversion/trap.h"

#include <string>

#include "conversion/value_rules.h"

namespace wl::conversion {

void Trap::Count(std::optional<Table> table, std::string_view name, std::optional<int> ordinal,
                 const dao::Status& status) {
  Bump(run_.errorCount);
  if (table) Bump(run_.Tally(*table).failed);
  if (observer_ == nullptr) return;

  // Built only when there is someone to tell: failures are rare, rows are many.
  std::string key;
  std::string date;
  std::string number;
  bool event = table.has_value() && *table != Table::kVehicle;
  if (event) {
    const auto& m = gateway_.MaintenanceRecord;
    codePage_.AppendUtf8(TrimmedText(m.VehicleKey()), key);
    codePage_.AppendUtf8(TrimmedText(m.EventDate()), date);
    codePage_.AppendUtf8(TrimmedText(m.EventNumber()), number);
  } else {
    codePage_.AppendUtf8(TrimmedText(gateway_.VehicleRecord.VehicleKey()), key);
  }
  Failure failure{table,
                  key,
                  event ? std::optional<std::string_view>(date) : std::nullopt,
                  event ? std::optional<std::string_view>(number) : std::nullopt,
                  ordinal,
                  name,
                  status};
  observer_->OnFailure(failure);
}

}  // namespace wl::conversion
