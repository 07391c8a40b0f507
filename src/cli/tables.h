#pragma once

#include <array>
#include <cstddef>

#include "conversion/conversion_run.h"

namespace wl::cli {

// Every output table, in the order of the old files: what a loop over the tables walks.
inline constexpr std::array<conversion::Table, conversion::kTableCount> kTables = {
    conversion::Table::kVehicle, conversion::Table::kMaintenance, conversion::Table::kParts,
    conversion::Table::kImages};

constexpr std::size_t TableIndex(conversion::Table table) {
  return static_cast<std::size_t>(table);
}

// One value per table, indexed by the table itself.
template <typename T>
struct PerTable {
  std::array<T, conversion::kTableCount> values{};

  constexpr T& operator[](conversion::Table table) { return values[TableIndex(table)]; }
  constexpr const T& operator[](conversion::Table table) const { return values[TableIndex(table)]; }
};

}  // namespace wl::cli
