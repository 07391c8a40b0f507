/*
 * Turns the values the rules supplied to stored rows into JSON lines for the --changes file.
 * FormatChangeLines builds a row's lines from name texts made once; ChangesLog receives rows
 * through its base class's callbacks and writes a row's lines when it is found or committed. With
 * --resume it first copies the interrupted run's lines, then writes only lines not among them, and
 * its counts cover every line written, carried ones included.
 */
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
  // Compact output; bytes that are not valid UTF-8 are replaced instead of throwing, so an odd old
  // value still yields a line.
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
std::string JsonString(std::string_view text) {
  return JsonText(nlohmann::ordered_json(text));
}

// The names a line of changes uses, as JSON texts.
struct NameTexts {
  std::array<std::string, conversion::kTableCount> tables;
  std::array<std::vector<std::string>, conversion::kTableCount> columns;
  // Indexed by the Supply value; the constructor fills the four it names.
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
    // An ordinal outside the table's written columns gives the JSON literal null, so the line
    // stays valid JSON.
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
  // Stops at the shorter of key columns and key values: a two-column key with one value gives a
  // one-member object.
  for (std::size_t i = 0; i < keyOrdinals.size() && i < row.key.size(); ++i) {
    if (i > 0) key += ',';
    key += kNames.Column(row.table, keyOrdinals[i]);
    key += ':';
    key += JsonString(row.key[i]);
  }
  key += '}';
  std::string lines;
  // The key text is shared: a row with three supplied values gives three lines with the same key
  // object.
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
  // Carried values are counted too, so Counts covers the whole file.
  for (const CarriedLines::CarriedValue& value : carried.Values())
    counts_.Add(value.table, value.ordinal, value.supply);
  carried_ = &carried;
  return true;
}

void ChangesLog::OnRowStored(const conversion::SuppliedRow& row) {
  // A closed file holds nothing back for later.
  if (file_.IsOpen()) CommittedSuppliedRows::OnRowStored(row);
}

void ChangesLog::OnRowFound(const conversion::SuppliedRow& row) {
  if (file_.IsOpen()) WriteRow(row);
}

void ChangesLog::OnRowCommitted(const conversion::SuppliedRow& row) {
  WriteRow(row);
}

void ChangesLog::WriteRow(const conversion::SuppliedRow& row) {
  if (carried_ == nullptr) {
    file_.Write(FormatChangeLines(row));
    for (const conversion::SuppliedValue& value : row.values)
      counts_.Add(row.table, value.ordinal, value.supply);
    return;
  }
  for (const conversion::SuppliedValue& value : row.values) {
    // Each value is formatted as a one-value row so its line is checked alone: a row with one
    // carried value and one new gives one line.
    const std::string line = FormatChangeLines({row.table, row.number, row.key, {&value, 1}});
    if (!carried_->Fresh(line)) continue;
    file_.Write(line);
    counts_.Add(row.table, value.ordinal, value.supply);
  }
}

bool ChangesLog::Close(std::string& error) {
  // Rows no commit has reached are dropped first.
  DropHeld();
  return file_.Commit(error);
}

}  // namespace wl::cli
