/*
 * Formats a Status as "OK", or as its number and message.
 */
#include "util/status.h"

namespace wl::util {

std::string Status::ToString() const {
  if (ok()) return "OK";
  return std::to_string(number_) + ": " + message_;
}

}  // namespace wl::util
