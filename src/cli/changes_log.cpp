#include "cli/changes_log.h"

#include <cmath>
#include <limits>
#include <span>
#include <string_view>
#include <tuple>
#include <vector>

#include "cli/json_line.h"
#include "output/output_connection.h"

namespace wl::cli {
namespace {

std::string_view ColumnName(conversion::Table table, std::int16_t ordinal) {
  const std::span<const std::string_view> columns =
      output::WrittenColumns(conversion::TableName(table));
  if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= columns.size()) return {};
  return columns[static_cast<std::size_t>(ordinal)];
}

// A number as the column holds it: a whole number without a fractional part.
nlohmann::ordered_json NumberValue(double number) {
  constexpr double kExact = 9007199254740992.0;  // 2^53: every whole double below is exact
  if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < kExact)
    return static_cast<std::int64_t>(number);
  return number;
}

}  // namespace

std::string FormatChangeLines(const conversion::SuppliedRow& row) {
  nlohmann::ordered_json key = nlohmann::ordered_json::object();
  const std::span<const std::int16_t> keyOrdinals = conversion::UniqueKeyOrdinals(row.table);
  for (std::size_t i = 0; i < keyOrdinals.size() && i < row.key.size(); ++i)
    key[std::string(ColumnName(row.table, keyOrdinals[i]))] = row.key[i];
  std::string lines;
  for (const conversion::SuppliedValue& value : row.values) {
    nlohmann::ordered_json line;
    line["table"] = conversion::TableName(row.table);
    line["column"] = ColumnName(row.table, value.ordinal);
    line["key"] = key;
    line["rule"] = conversion::SupplyName(value.supply);
    line["old"] = value.old;
    line["new"] = value.supply == conversion::Supply::kNumber ? NumberValue(value.number)
                                                              : nlohmann::ordered_json(value.text);
    lines += JsonLine(line);
  }
  return lines;
}

bool ChangesLog::Open(const std::string& path, std::string& error) {
  return file_.Open(path, error);
}

void ChangesLog::OnRowStored(const conversion::SuppliedRow& row) {
  if (!file_.IsOpen()) return;
  HeldRow held{row.number, row.table, FormatChangeLines(row), {}};
  for (const conversion::SuppliedValue& value : row.values)
    held.values.emplace_back(value.ordinal, value.supply);
  held_.push_back(std::move(held));
}

void ChangesLog::OnCommitted(std::uint64_t committed) {
  while (!held_.empty() && held_.front().number <= committed) {
    const HeldRow& row = held_.front();
    file_.Write(row.lines);
    for (const auto& [ordinal, supply] : row.values)
      ++counts_[{row.table, ordinal, supply}];
    linesWritten_ += static_cast<std::int64_t>(row.values.size());
    held_.pop_front();
  }
}

void ChangesLog::OnLost(std::uint64_t committed) {
  OnCommitted(committed);
  held_.clear();
}

bool ChangesLog::Close(std::string& error) {
  held_.clear();
  return file_.Commit(error);
}

std::vector<SuppliedCount> ChangesLog::Counts() const {
  std::vector<SuppliedCount> counts;
  for (const auto& [where, count] : counts_) {
    const auto& [table, ordinal, supply] = where;
    counts.push_back({std::string(conversion::TableName(table)),
                      std::string(ColumnName(table, ordinal)),
                      std::string(conversion::SupplyName(supply)), count});
  }
  return counts;
}

}  // namespace wl::cli
