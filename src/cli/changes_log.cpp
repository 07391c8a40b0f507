#include "cli/changes_log.h"

#include <array>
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

// One JSON value as JsonLine writes it, without the line break.
std::string JsonText(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
std::string JsonString(std::string_view text) {
  return JsonText(nlohmann::ordered_json(text));
}

// The names a line of changes uses, as JSON texts.
struct NameTexts {
  std::array<std::string, conversion::kTableCount> tables;
  std::array<std::vector<std::string>, conversion::kTableCount> columns;
  std::array<std::string, 4> rules;

  NameTexts() {
    for (std::size_t t = 0; t < tables.size(); ++t) {
      const auto table = static_cast<conversion::Table>(t);
      tables[t] = JsonString(conversion::TableName(table));
      for (const std::string_view column : output::WrittenColumns(conversion::TableName(table)))
        columns[t].push_back(JsonString(column));
    }
    for (const conversion::Supply supply :
         {conversion::Supply::kDate, conversion::Supply::kEventNumber, conversion::Supply::kMonth,
          conversion::Supply::kNumber})
      rules[static_cast<std::size_t>(supply)] = JsonString(conversion::SupplyName(supply));
  }
  std::string_view Column(conversion::Table table, std::int16_t ordinal) const {
    const auto& names = columns[static_cast<std::size_t>(table)];
    if (ordinal < 0 || static_cast<std::size_t>(ordinal) >= names.size()) return "null";
    return names[static_cast<std::size_t>(ordinal)];
  }
};

}  // namespace

std::string FormatChangeLines(const conversion::SuppliedRow& row) {
  // A line per value, and rows with supplied values can be many: the names are written as
  // JSON once for the program, the key once for the row, and each line is put together from
  // those texts. Every text still passes through the JSON writer.
  static const NameTexts kNames;
  const std::size_t table = static_cast<std::size_t>(row.table);
  std::string key = "{";
  const std::span<const std::int16_t> keyOrdinals = conversion::UniqueKeyOrdinals(row.table);
  for (std::size_t i = 0; i < keyOrdinals.size() && i < row.key.size(); ++i) {
    if (i > 0) key += ',';
    key += kNames.Column(row.table, keyOrdinals[i]);
    key += ':';
    key += JsonString(row.key[i]);
  }
  key += '}';
  std::string lines;
  for (const conversion::SuppliedValue& value : row.values) {
    lines += "{\"table\":";
    lines += kNames.tables[table];
    lines += ",\"column\":";
    lines += kNames.Column(row.table, value.ordinal);
    lines += ",\"key\":";
    lines += key;
    lines += ",\"rule\":";
    lines += kNames.rules[static_cast<std::size_t>(value.supply)];
    lines += ",\"old\":";
    lines += JsonString(value.old);
    lines += ",\"new\":";
    if (value.stored) {
      lines += JsonString(*value.stored);
    } else {
      lines += "null";
    }
    lines += "}\n";
  }
  return lines;
}

bool ChangesLog::Open(const std::string& path, std::string& error) {
  return file_.Open(path, error);
}

bool ChangesLog::Carry(CarriedLines& carried, const std::string& path, std::string& error) {
  if (!carried.Carry(
          path, [this](std::string_view line) { file_.Write(line); }, error))
    return false;
  for (const CarriedLines::CarriedValue& value : carried.Values())
    counts_.Add(value.table, value.ordinal, value.supply);
  carried_ = &carried;
  return true;
}

ChangesLog::HeldRow ChangesLog::Held(const conversion::SuppliedRow& row) const {
  HeldRow held{row.number, row.table, {}, {}};
  if (carried_ == nullptr) {
    held.lines = FormatChangeLines(row);
    for (const conversion::SuppliedValue& value : row.values)
      held.values.emplace_back(value.ordinal, value.supply);
    return held;
  }
  for (const conversion::SuppliedValue& value : row.values) {
    std::string line = FormatChangeLines({row.table, row.number, row.key, {&value, 1}});
    if (!carried_->Fresh(line)) continue;
    held.lines += line;
    held.values.emplace_back(value.ordinal, value.supply);
  }
  return held;
}

void ChangesLog::WriteRow(const HeldRow& row) {
  file_.Write(row.lines);
  for (const auto& [ordinal, supply] : row.values)
    counts_.Add(row.table, ordinal, supply);
}

void ChangesLog::OnRowStored(const conversion::SuppliedRow& row) {
  if (!file_.IsOpen()) return;
  held_.push_back(Held(row));
}

void ChangesLog::OnRowFound(const conversion::SuppliedRow& row) {
  if (file_.IsOpen()) WriteRow(Held(row));
}

void ChangesLog::OnCommitted(std::uint64_t committed) {
  while (!held_.empty() && held_.front().number <= committed) {
    WriteRow(held_.front());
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

}  // namespace wl::cli
