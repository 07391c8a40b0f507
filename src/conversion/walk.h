#pragma once

#include <cstdint>

#include "conversion/conversion_run.h"
#include "legacy/gateway.h"

namespace wl::conversion {

// What a walk over the old files calls for every record it reaches. The writers read the
// gateway's record buffers as they stand at the call; WriteMaintenanceRow may fill the
// maintenance buffer's blank EventNumber, and the walk's image match then sees the filled
// value.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Made just before every Write*Row call: the table of the row to come and the address of the
  // old record it is made from (Gateway::GetPosition), kNoAddress when none is known. A part
  // or picture offered to several events is named each time.
  virtual void OfferRecord(Table table, RecordAddress address) = 0;
  virtual void WriteVehicleRow() = 0;
  virtual void WriteMaintenanceRow() = 0;
  virtual void WritePartRow() = 0;
  virtual void WriteImageRow() = 0;
  // Asked after every row written; true ends the walk at once.
  virtual bool StopRequested() = 0;
  // A read that answered neither 0 nor end of file (9): a damaged file, or a read that could
  // not be made at all (kStatusCallNotMade: the record manager could not be reached). The walk
  // ends that read's loop as for any nonzero status, so this comes once per loop it ends.
  virtual void ReadFailed(int fileIndex, std::int16_t operation, std::int16_t status) = 0;
};

// A walk: reads the old files through the gateway, keeps each read's status in the run's
// status words, and calls the sink. Every walk must make the same sequence of sink calls
// with the same buffer contents at each call as LiteralWalk, the reference the tests hold
// (tests/conversion/literal_walk.h). Answers false when the sink asked it to stop.
using Walk = bool (*)(legacy::Gateway& gateway, ConversionRun& run, RowSink& sink);

}  // namespace wl::conversion
