/*
 * Walks the old files the plain way, for comparison against faster walks. WalkVehicles hands each
 * vehicle to MaintenanceOfVehicle, which searches the maintenance file by that vehicle's key and
 * reads on while the key still matches. For each event it offers and writes the maintenance row,
 * then its parts, then its images. Each of those searches from the vehicle key and reads to the
 * end of the file, writing only records that match the event. A stop request makes every level
 * return false at once, so the walk ends where it stands.
 */
#include "tests/conversion/literal_walk.h"

#include "conversion/walker.h"

namespace wl::conversion {
namespace {

using legacy::kImageFile;
using legacy::kMaintenanceFile;
using legacy::kOpGetGreaterOrEqual;
using legacy::kOpGetNext;
using legacy::kPartFile;
using legacy::kStatusOk;

class LiteralWalker : Walker {
 public:
  LiteralWalker(legacy::Gateway& gateway, ConversionRun& run, RowSink& sink)
      : Walker(gateway, run, sink) {}

  bool Vehicles() {
    return WalkVehicles([this] { return MaintenanceOfVehicle(); });
  }

 private:
  bool MaintenanceOfVehicle() {
    g_.SetFileKey(kMaintenanceFile, g_.VehicleRecord().VehicleKey());
    maintenanceStatus_ = Read(kOpGetGreaterOrEqual, kMaintenanceFile);
    // Loops until a read fails (end of file or error); the last status stays in
    // maintenanceStatus_.
    while (maintenanceStatus_ == kStatusOk) {
      // Stops at the first record of another vehicle, ending this vehicle's events.
      if (g_.MaintenanceRecord().VehicleKey() != g_.VehicleRecord().VehicleKey()) break;
      OfferCurrent(Table::kMaintenance);
      sink_.WriteMaintenanceRow();
      if (sink_.StopRequested()) return false;
      // Parts come before images for each event; a false from either ends the whole walk.
      if (!PartsOfEvent() || !ImagesOfEvent()) return false;
      maintenanceStatus_ = Read(kOpGetNext, kMaintenanceFile);
    }
    return true;
  }

  bool PartsOfEvent() {
    const auto& m = g_.MaintenanceRecord();
    const auto& p = g_.PartRecord();
    g_.SetFileKey(kPartFile, m.VehicleKey());
    partStatus_ = Read(kOpGetGreaterOrEqual, kPartFile);
    // Never breaks on a mismatch, so each event rereads the file from its vehicle's first record
    // to the end. The fast walk test counts those extra reads.
    while (partStatus_ == kStatusOk) {
      if (p.VehicleKey() == m.VehicleKey() && p.EventDate() == m.EventDate()) {
        OfferCurrent(Table::kParts);
        sink_.WritePartRow();
        if (sink_.StopRequested()) return false;
      }
      partStatus_ = Read(kOpGetNext, kPartFile);
    }
    return true;
  }

  bool ImagesOfEvent() {
    const auto& m = g_.MaintenanceRecord();
    const auto& i = g_.ImageRecord();
    g_.SetFileKey(kImageFile, m.VehicleKey());
    imageStatus_ = Read(kOpGetGreaterOrEqual, kImageFile);
    while (imageStatus_ == kStatusOk) {
      // The maintenance record is read after WriteMaintenanceRow, so an event number the sink
      // filled in for a blank one is what gets matched.
      if (i.VehicleKey() == m.VehicleKey() && i.EventDate() == m.EventDate() &&
          i.EventNumber() == m.EventNumber()) {
        OfferCurrent(Table::kImages);
        sink_.WriteImageRow();
        if (sink_.StopRequested()) return false;
      }
      imageStatus_ = Read(kOpGetNext, kImageFile);
    }
    return true;
  }
};

}  // namespace

// Has the Walk signature, so tests can pass it where FastWalk goes.
bool LiteralWalk(legacy::Gateway& gateway, ConversionRun& run, RowSink& sink) {
  return LiteralWalker(gateway, run, sink).Vehicles();
}

}  // namespace wl::conversion
