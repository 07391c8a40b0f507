#pragma once

#include "conversion/conversion_run.h"
#include "conversion/walk.h"
#include "legacy/gateway.h"

namespace wl::conversion {

// The literal walk's result without its cost. Vehicles and each vehicle's maintenance records
// are read as LiteralWalk reads them. The part and image files are read once in key order;
// each scan then starts where the engine's own Get Greater or Equal lands (made once per
// vehicle key) and visits only the records whose linking bytes match, taken from an index.
// The record buffers, status words and sink calls are those of LiteralWalk at every call, and
// when the walk ends (or stops) the engine, the key buffers and the record buffers are left as
// LiteralWalk leaves them. A damaged file is taken in run by run (KeyOrderedFile); a file that
// cannot be taken in so is scanned literally.
bool FastWalk(legacy::Gateway& gateway, ConversionRun& run, RowSink& sink);

// Asks the gateway to keep what the Test's walks of the part and image files read
// (Gateway::KeepWalksOf): FastWalk then takes those records instead of reading the two files
// whole a second time.
void KeepWalksForFastWalk(legacy::Gateway& gateway);

}  // namespace wl::conversion
