/*
 * Counts failed statements into the run's totals and, when an observer is set, reports each
 * failure with what names its row. Count and CountLost update the counts first and then call Tell.
 * Tell converts the linking fields to UTF-8, gathers the record's fields for statements on a row,
 * and hands one Failure to the observer.
 */
#include "conversion/trap.h"

#include <string>
#include <utility>
#include <vector>

#include "conversion/record_fields.h"
#include "conversion/value_rules.h"
#include "legacy/field_names.h"

namespace wl::conversion {

void Trap::Count(std::optional<Table> table, std::string_view name, std::optional<int> ordinal,
                 const dao::Status& status, bool onRow, std::optional<bool> sameAsStored,
                 std::span<const std::string_view> differs) {
  // A statement of the run as a whole (no table) raises only the run's error count.
  Bump(run_.errorCount);
  if (table) Bump(run_.At(*table).tally.failed);
  if (observer_ == nullptr) return;
  // The address set by SetPosition is reported only for a statement on a row; otherwise
  // kNoAddress, which Tell reports as no address.
  const RecordAddress address =
      onRow && table.has_value() ? positions_[static_cast<std::size_t>(*table)] : kNoAddress;
  // Maintenance, part and image rows hang off an event, so their linking fields come from the
  // maintenance buffer. Vehicle rows and run-wide statements give only the vehicle key.
  if (table.has_value() && *table != Table::kVehicle) {
    const auto& m = gateway_.MaintenanceRecord();
    Tell(table, m.VehicleKey(), m.EventDate(), m.EventNumber(), name, ordinal, status, onRow,
         address, sameAsStored, differs);
  } else {
    Tell(table, gateway_.VehicleRecord().VehicleKey(), {}, {}, name, ordinal, status, onRow,
         address, sameAsStored, differs);
  }
}

void Trap::CountLost(Table table, std::string_view vehicleKey, std::string_view eventDate,
                     std::string_view eventNumber, RecordAddress address,
                     const dao::Status& status) {
  Bump(run_.errorCount);
  TableTally& tally = run_.At(table).tally;
  Bump(tally.failed);
  // Keeps the stored tally from going below zero when no stored row was counted for this table.
  if (tally.stored > 0) --tally.stored;
  Bump(run_.lostRows);
  // onRow is false, so the row is named only by the kept linking fields and address, not by the
  // current buffers.
  if (observer_ != nullptr)
    Tell(table, vehicleKey, eventDate, eventNumber, "Commit", std::nullopt, status, false, address);
}

void Trap::Tell(std::optional<Table> table, std::string_view vehicleKey, std::string_view eventDate,
                std::string_view eventNumber, std::string_view name, std::optional<int> ordinal,
                const dao::Status& status, bool onRow, RecordAddress address,
                std::optional<bool> sameAsStored, std::span<const std::string_view> differs) {
  // Built only when there is someone to tell: failures are rare, rows are many.
  std::string key;
  std::string date;
  std::string number;
  // For vehicle rows and run-wide statements, the date and number stay empty and are reported as
  // absent.
  const bool event = table.has_value() && *table != Table::kVehicle;
  codePage_.AppendUtf8(TrimmedText(vehicleKey), key);
  if (event) {
    codePage_.AppendUtf8(TrimmedText(eventDate), date);
    codePage_.AppendUtf8(TrimmedText(eventNumber), number);
  }
  // A row's record by its fields, so that the line can be understood and the record mended
  // without the old files.
  NamedFields record(codePage_);
  NamedFields link(codePage_);
  if (onRow && table.has_value()) {
    const auto& m = gateway_.MaintenanceRecord();
    using Maintenance = legacy::MaintenanceLayout;
    switch (*table) {
      case Table::kVehicle:
        record.AddAll(*table, gateway_.VehicleRecord());
        break;
      case Table::kMaintenance:
        record.AddAll(*table, m);
        break;
      case Table::kParts:
        record.AddAll(*table, gateway_.PartRecord());
        break;
      case Table::kImages:
        record.AddAll(*table, gateway_.ImageRecord());
        break;
    }
    // Parts and images also carry the linking fields of the event they are written under.
    if (*table == Table::kParts || *table == Table::kImages) {
      link.Add(legacy::FieldName<Maintenance>(Maintenance::kVehicleKey), m.VehicleKey());
      link.Add(legacy::FieldName<Maintenance>(Maintenance::kEventDate), m.EventDate());
      link.Add(legacy::FieldName<Maintenance>(Maintenance::kEventNumber), m.EventNumber());
    }
  }
  // The Failure holds views into key, date and number, so it is valid only during OnFailure.
  const Failure failure{table,
                        key,
                        event ? std::optional<std::string_view>(date) : std::nullopt,
                        event ? std::optional<std::string_view>(number) : std::nullopt,
                        ordinal,
                        name,
                        status,
                        record.Views(),
                        link.Views(),
                        sameAsStored,
                        differs,
                        address == kNoAddress ? std::nullopt : std::optional(address)};
  observer_->OnFailure(failure);
}

}  // namespace wl::conversion
