#pragma once

#include <cstdint>

#include "conversion/conversion_run.h"
#include "conversion/walk.h"
#include "legacy/gateway.h"

namespace wl::conversion {

// What the two walks share: the vehicle loop, the read that tells the sink of a failed read,
// and the run's status words of the four old files.
class Walker {
 protected:
  Walker(legacy::Gateway& gateway, ConversionRun& run, RowSink& sink)
      : g_(gateway),
        sink_(sink),
        vehicleStatus_(run.At(Table::kVehicle).readStatus),
        maintenanceStatus_(run.At(Table::kMaintenance).readStatus),
        partStatus_(run.At(Table::kParts).readStatus),
        imageStatus_(run.At(Table::kImages).readStatus) {}

  // Vehicles by Get First / Get Next from a blank key; after each vehicle's row,
  // `maintenanceOfVehicle()`, which answers false when the walk must end. Answers false when
  // the sink asked the walk to stop.
  template <typename MaintenanceOfVehicle>
  bool WalkVehicles(MaintenanceOfVehicle&& maintenanceOfVehicle) {
    g_.SetFileKey(legacy::kVehicleFile, {});
    vehicleStatus_ = Read(legacy::kOpGetFirst, legacy::kVehicleFile);
    while (vehicleStatus_ == legacy::kStatusOk) {
      OfferCurrent(Table::kVehicle);
      sink_.WriteVehicleRow();
      if (sink_.StopRequested()) return false;
      if (!maintenanceOfVehicle()) return false;
      vehicleStatus_ = Read(legacy::kOpGetNext, legacy::kVehicleFile);
    }
    return true;
  }

  // Tells the sink of the record the engine stands on in the table's old file.
  void OfferCurrent(Table table) {
    sink_.OfferRecord(table, g_.GetPosition(table).value_or(kNoAddress));
  }

  // One read of the walk; a status other than 0 and end of file is told to the sink.
  std::int16_t Read(std::int16_t operation, Table file) {
    const std::int16_t status = g_.Read(operation, file);
    if (status != legacy::kStatusOk && status != legacy::kStatusEndOfFile)
      sink_.ReadFailed(static_cast<int>(util::TableIndex(file)), operation, status);
    return status;
  }

  legacy::Gateway& g_;
  RowSink& sink_;
  std::int16_t& vehicleStatus_;
  std::int16_t& maintenanceStatus_;
  std::int16_t& partStatus_;
  std::int16_t& imageStatus_;
};

}  // namespace wl::conversion
