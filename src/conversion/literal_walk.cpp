#include "conversion/walk.h"
#include "platform/btrieve/status.h"

namespace wl::conversion {
namespace {

using legacy::kImageFile;
using legacy::kMaintenanceFile;
using legacy::kPartFile;
using legacy::kVehicleFile;

class LiteralWalker {
 public:
  LiteralWalker(legacy::Gateway& gateway, ConversionRun& run, RowSink& sink)
      : g_(gateway), run_(run), sink_(sink) {}

  bool Vehicles() {
    g_.fileKeyBuffers[kVehicleFile].Fill(' ');
    run_.vehicleStatus = Read(btrieve::kOpGetFirst, kVehicleFile);
    while (run_.vehicleStatus == 0) {
      sink_.WriteVehicleRow();
      if (sink_.StopRequested()) return false;
      if (!MaintenanceOfVehicle()) return false;
      run_.vehicleStatus = Read(btrieve::kOpGetNext, kVehicleFile);
    }
    return true;
  }

 private:
  bool MaintenanceOfVehicle() {
    g_.fileKeyBuffers[kMaintenanceFile].Assign(g_.VehicleRecord.VehicleKey());
    run_.maintenanceStatus = Read(btrieve::kOpGetGreaterOrEqual, kMaintenanceFile);
    while (run_.maintenanceStatus == 0) {
      if (g_.MaintenanceRecord.VehicleKey() != g_.VehicleRecord.VehicleKey()) break;
      sink_.WriteMaintenanceRow();
      if (sink_.StopRequested()) return false;
      if (!PartsOfEvent() || !ImagesOfEvent()) return false;
      run_.maintenanceStatus = Read(btrieve::kOpGetNext, kMaintenanceFile);
    }
    return true;
  }

  bool PartsOfEvent() {
    const auto& m = g_.MaintenanceRecord;
    const auto& p = g_.PartRecord;
    g_.fileKeyBuffers[kPartFile].Assign(m.VehicleKey());
    run_.partStatus = Read(btrieve::kOpGetGreaterOrEqual, kPartFile);
    while (run_.partStatus == 0) {
      if (p.VehicleKey() == m.VehicleKey() && p.EventDate() == m.EventDate()) {
        sink_.WritePartRow();
        if (sink_.StopRequested()) return false;
      }
      run_.partStatus = Read(btrieve::kOpGetNext, kPartFile);
    }
    return true;
  }

  bool ImagesOfEvent() {
    const auto& m = g_.MaintenanceRecord;
    const auto& i = g_.ImageRecord;
    g_.fileKeyBuffers[kImageFile].Assign(m.VehicleKey());
    run_.imageStatus = Read(btrieve::kOpGetGreaterOrEqual, kImageFile);
    while (run_.imageStatus == 0) {
      if (i.VehicleKey() == m.VehicleKey() && i.EventDate() == m.EventDate() &&
          i.EventNumber() == m.EventNumber()) {
        sink_.WriteImageRow();
        if (sink_.StopRequested()) return false;
      }
      run_.imageStatus = Read(btrieve::kOpGetNext, kImageFile);
    }
    return true;
  }

  std::int16_t Read(std::int16_t operation, int fileIndex) {
    const std::int16_t status = g_.Read(operation, fileIndex);
    if (status != 0 && status != btrieve::kStatusEndOfFile)
      sink_.ReadFailed(fileIndex, operation, status);
    return status;
  }

  legacy::Gateway& g_;
  ConversionRun& run_;
  RowSink& sink_;
};

}  // namespace

bool LiteralWalk(legacy::Gateway& gateway, ConversionRun& run, RowSink& sink) {
  return LiteralWalker(gateway, run, sink).Vehicles();
}

}  // namespace wl::conversion
