#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace wl::util {

// The four output tables that receive rows, in the order of the old files: a table and the old
// file it is made from share their index.
enum class Table : std::uint8_t { kVehicle, kMaintenance, kParts, kImages };
inline constexpr int kTableCount = 4;

// Every table, in that order: what a loop over the tables walks.
inline constexpr std::array<Table, kTableCount> kTables = {Table::kVehicle, Table::kMaintenance,
                                                           Table::kParts, Table::kImages};

constexpr std::size_t TableIndex(Table table) {
  return static_cast<std::size_t>(table);
}

// The table's name in the output database.
inline constexpr std::string_view TableName(Table table) {
  constexpr std::array<std::string_view, kTableCount> kNames{"vehicle", "maintenance", "parts",
                                                             "images"};
  return kNames[TableIndex(table)];
}

// One value per table, indexed by the table itself.
template <typename T>
struct PerTable {
  std::array<T, kTableCount> values{};

  constexpr T& operator[](Table table) { return values[TableIndex(table)]; }
  constexpr const T& operator[](Table table) const { return values[TableIndex(table)]; }
  constexpr auto begin() { return values.begin(); }
  constexpr auto end() { return values.end(); }
  constexpr auto begin() const { return values.begin(); }
  constexpr auto end() const { return values.end(); }
};

}  // namespace wl::util
