/*
 * Writes the conversion's rows by reading the four old files through the gateway. Vehicles are
 * read in key order. Each vehicle's maintenance events come from a Get Greater or Equal on its
 * key. For each event, the part file and then the image file are scanned from that key on. Each
 * read's status lands in the run's status word for its file. A stop asked for after any row
 * unwinds every loop with false.
 */
#include "conversion/walk.h"

namespace wl::conversion {
namespace {

using legacy::kImageFile;
using legacy::kMaintenanceFile;
using legacy::kOpGetFirst;
using legacy::kOpGetGreaterOrEqual;
using legacy::kOpGetNext;
using legacy::kPartFile;
using legacy::kStatusEndOfFile;
using legacy::kStatusOk;
using legacy::kVehicleFile;

class LiteralWalker {
 public:
  // The status words are references into the run, so every read's last status stays in the run
  // after the walker is gone.
  LiteralWalker(legacy::Gateway& gateway, ConversionRun& run, RowSink& sink)
      : g_(gateway),
        sink_(sink),
        vehicleStatus_(run.At(Table::kVehicle).readStatus),
        maintenanceStatus_(run.At(Table::kMaintenance).readStatus),
        partStatus_(run.At(Table::kParts).readStatus),
        imageStatus_(run.At(Table::kImages).readStatus) {}

  bool Vehicles() {
    g_.fileKeyBuffers[kVehicleFile].Fill(' ');
    vehicleStatus_ = Read(kOpGetFirst, kVehicleFile);
    while (vehicleStatus_ == kStatusOk) {
      sink_.WriteVehicleRow();
      if (sink_.StopRequested()) return false;
      if (!MaintenanceOfVehicle()) return false;
      // The vehicle file's Get Next comes only after every event of this vehicle, with its parts
      // and images, has been written.
      vehicleStatus_ = Read(kOpGetNext, kVehicleFile);
    }
    return true;
  }

 private:
  bool MaintenanceOfVehicle() {
    g_.fileKeyBuffers[kMaintenanceFile].Assign(g_.VehicleRecord.VehicleKey());
    maintenanceStatus_ = Read(kOpGetGreaterOrEqual, kMaintenanceFile);
    while (maintenanceStatus_ == kStatusOk) {
      // Get Greater or Equal lands on the first key at or after the vehicle's, which may belong to
      // a later vehicle; that ends this vehicle's events as a normal stop, with status OK.
      if (g_.MaintenanceRecord.VehicleKey() != g_.VehicleRecord.VehicleKey()) break;
      sink_.WriteMaintenanceRow();
      if (sink_.StopRequested()) return false;
      if (!PartsOfEvent() || !ImagesOfEvent()) return false;
      maintenanceStatus_ = Read(kOpGetNext, kMaintenanceFile);
    }
    return true;
  }

  bool PartsOfEvent() {
    const auto& m = g_.MaintenanceRecord;
    const auto& p = g_.PartRecord;
    g_.fileKeyBuffers[kPartFile].Assign(m.VehicleKey());
    partStatus_ = Read(kOpGetGreaterOrEqual, kPartFile);
    // This loop has no break on a different key: it reads on to end of file or a failing read. It
    // writes a row only for records whose vehicle key and event date equal the event's.
    while (partStatus_ == kStatusOk) {
      if (p.VehicleKey() == m.VehicleKey() && p.EventDate() == m.EventDate()) {
        sink_.WritePartRow();
        if (sink_.StopRequested()) return false;
      }
      partStatus_ = Read(kOpGetNext, kPartFile);
    }
    return true;
  }

  bool ImagesOfEvent() {
    const auto& m = g_.MaintenanceRecord;
    const auto& i = g_.ImageRecord;
    g_.fileKeyBuffers[kImageFile].Assign(m.VehicleKey());
    imageStatus_ = Read(kOpGetGreaterOrEqual, kImageFile);
    // Images scan the same way as parts, but also require the event number to match.
    while (imageStatus_ == kStatusOk) {
      if (i.VehicleKey() == m.VehicleKey() && i.EventDate() == m.EventDate() &&
          i.EventNumber() == m.EventNumber()) {
        sink_.WriteImageRow();
        if (sink_.StopRequested()) return false;
      }
      imageStatus_ = Read(kOpGetNext, kImageFile);
    }
    return true;
  }

  // End of file ends a loop normally, so only the other statuses that are not OK are reported to
  // the sink.
  std::int16_t Read(std::int16_t operation, int fileIndex) {
    const std::int16_t status = g_.Read(operation, fileIndex);
    if (status != kStatusOk && status != kStatusEndOfFile)
      sink_.ReadFailed(fileIndex, operation, status);
    return status;
  }

  legacy::Gateway& g_;
  RowSink& sink_;
  // The run's status words of the four old files.
  std::int16_t& vehicleStatus_;
  std::int16_t& maintenanceStatus_;
  std::int16_t& partStatus_;
  std::int16_t& imageStatus_;
};

}  // namespace

bool LiteralWalk(legacy::Gateway& gateway, ConversionRun& run, RowSink& sink) {
  return LiteralWalker(gateway, run, sink).Vehicles();
}

}  // namespace wl::conversion
