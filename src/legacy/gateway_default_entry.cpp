// Kept apart from gateway.cpp so that programs and tests which bind their own entry point do
// not need the engine linked in.
#include "legacy/gateway.h"

namespace wl::legacy {

Gateway::Gateway() : Gateway(&btrieve::BTRCALL) {}

}  // namespace wl::legacy
