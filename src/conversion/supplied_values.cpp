#include "conversion/supplied_values.h"

#include <array>

namespace wl::conversion {
namespace {

// VEHICLE_KEY; VEHICLE_KEY, EVENT_NUMBER; and the part's PART_NUMBER or the picture's
// FILE_NAME after those two.
constexpr std::array<std::int16_t, 1> kVehicleKey{4};
constexpr std::array<std::int16_t, 2> kMaintenanceKey{8, 1};
constexpr std::array<std::int16_t, 3> kPartKey{5, 6, 1};
constexpr std::array<std::int16_t, 3> kImageKey{2, 3, 1};

}  // namespace

std::span<const std::int16_t> UniqueKeyOrdinals(Table table) {
  switch (table) {
    case Table::kVehicle:
      return kVehicleKey;
    case Table::kMaintenance:
      return kMaintenanceKey;
    case Table::kParts:
      return kPartKey;
    case Table::kImages:
      return kImageKey;
  }
  return {};
}

}  // namespace wl::conversion
