#pragma once

#include <cstdint>
#include <map>
#include <string_view>
#include <tuple>
#include <vector>

#include "conversion/supplied_values.h"
#include "review/run_report.h"

namespace wl::review {

// The name of a written column of `table` by its ordinal; empty for an ordinal it does not
// have.
std::string_view ColumnName(conversion::Table table, int ordinal);

// The values the rules supplied to rows that are in the database, counted by table, column
// and rule: what the report lists of the changes.
class SuppliedCounts {
 public:
  void Add(conversion::Table table, std::int16_t ordinal, conversion::Supply supply) {
    ++counts_[{table, ordinal, supply}];
  }
  // By table (in the order of the tables), column and rule.
  std::vector<SuppliedCount> Counts() const;

 private:
  std::map<std::tuple<conversion::Table, std::int16_t, conversion::Supply>, std::int64_t> counts_;
};

}  // namespace wl::review
