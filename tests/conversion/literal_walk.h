#pragma once

#include "conversion/conversion_run.h"
#include "conversion/walk.h"
#include "legacy/gateway.h"

namespace wl::conversion {

// The walk exactly as the record manager is driven, kept as the reference the program's own
// walk (FastWalk) is held to: vehicles by Get First / Get Next; each vehicle's maintenance
// records by Get Greater or Equal on its key, while the key matches; for each maintenance
// record the part file and then the image file scanned from the vehicle's key to their end,
// writing the records whose linking fields match over their full width (blanks and letter
// case count).
bool LiteralWalk(legacy::Gateway& gateway, ConversionRun& run, RowSink& sink);

}  // namespace wl::conversion
