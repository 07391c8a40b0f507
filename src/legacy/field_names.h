#pragma once

#include <cstddef>
#include <string>

#include "legacy/record_buffer.h"

namespace wl::legacy {

// The name a field of a layout goes by where a user reads it: the linking fields by their own
// names, every other field by its number ("field 7"), as the layouts count them from 0.
template <typename Layout>
std::string FieldName(std::size_t index) {
  if (index == Layout::kVehicleKey) return "VehicleKey";
  if constexpr (requires { Layout::kEventDate; }) {
    if (index == Layout::kEventDate) return "EventDate";
  }
  if constexpr (requires { Layout::kEventNumber; }) {
    if (index == Layout::kEventNumber) return "EventNumber";
  }
  return "field " + std::to_string(index);
}

}  // namespace wl::legacy
