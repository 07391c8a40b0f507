/*
 * Turns the counts kept by SuppliedCounts into report lines by naming each table, column and rule.
 * Column names come from the output layer's list of written columns for each table.
 */
#include "review/changes.h"

#include <span>
#include <string>

#include "output/output_connection.h"

namespace wl::review {

std::string_view ColumnName(conversion::Table table, int ordinal) {
  const std::span<const std::string_view> columns =
      output::WrittenColumns(conversion::TableName(table));
  // An ordinal outside the table's columns gives an empty name, so its count still gets a line.
  if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= columns.size()) return {};
  return columns[static_cast<std::size_t>(ordinal)];
}

std::vector<SuppliedCount> SuppliedCounts::Counts() const {
  std::vector<SuppliedCount> counts;
  // std::map walks its keys in order of table, then ordinal, then rule, and that is the order of
  // the lines.
  for (const auto& [where, count] : counts_) {
    const auto& [table, ordinal, supply] = where;
    counts.push_back({std::string(conversion::TableName(table)),
                      std::string(ColumnName(table, ordinal)),
                      std::string(conversion::SupplyName(supply)), count});
  }
  return counts;
}

}  // namespace wl::review
