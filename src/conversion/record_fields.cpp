/*
 * Names every field of the four old record layouts and turns raw old records into named UTF-8
 * texts. The names are worked out once, from each layout and its column mappings, and kept in a
 * static table that RecordFieldName and RecordFieldCount read. NamedFields lays a record's bytes
 * over its table's layout buffer and passes that buffer to AddAll. Add stores each field as
 * trimmed UTF-8 under its name, and Views hands the pairs out.
 */
#include "conversion/record_fields.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "conversion/mappings.h"
#include "conversion/value_rules.h"
#include "legacy/event_records.h"
#include "legacy/field_names.h"
#include "legacy/vehicle_record.h"
#include "output/output_connection.h"

namespace wl::conversion {
namespace {

// The linking fields keep their old names. Any other field takes the name of the written column
// with the lowest ordinal among the mappings from it, and keeps its old name when it has no
// mapping or that ordinal lies past the written columns.
template <typename Layout>
std::vector<std::string> NamesOf(Table table, Source own, std::span<const ColumnMapping> columns) {
  const std::span<const std::string_view> written = output::WrittenColumns(table);
  std::vector<std::string> names;
  for (std::size_t field = 0; field < Layout::kFields.size(); ++field) {
    std::string name = legacy::FieldName<Layout>(field);
    const bool linking = name == "VehicleKey" || name == "EventDate" || name == "EventNumber";
    if (!linking) {
      int first = -1;
      for (const ColumnMapping& column : columns) {
        if (column.source != own || column.field != field) continue;
        if (first < 0 || column.ordinal < first) first = column.ordinal;
      }
      if (first >= 0 && static_cast<std::size_t>(first) < written.size())
        name = std::string(written[static_cast<std::size_t>(first)]);
    }
    names.push_back(std::move(name));
  }
  return names;
}

// Built once, on the first call, and kept for the program's life, so the string_views that
// RecordFieldName returns stay valid.
const std::array<std::vector<std::string>, kTableCount>& AllNames() {
  static const std::array<std::vector<std::string>, kTableCount> kNames = {
      NamesOf<legacy::VehicleLayout>(Table::kVehicle, Source::kVehicle, VehicleColumns()),
      NamesOf<legacy::MaintenanceLayout>(Table::kMaintenance, Source::kMaintenance,
                                         MaintenanceColumns()),
      NamesOf<legacy::PartLayout>(Table::kParts, Source::kPart, PartColumns()),
      NamesOf<legacy::ImageLayout>(Table::kImages, Source::kImage, ImageColumns())};
  return kNames;
}

}  // namespace

std::string_view RecordFieldName(Table table, std::size_t field) {
  const std::vector<std::string>& names = AllNames()[static_cast<std::size_t>(table)];
  // A field past the layout gives an empty name rather than failing.
  return field < names.size() ? std::string_view(names[field]) : std::string_view();
}

std::size_t RecordFieldCount(Table table) {
  return AllNames()[static_cast<std::size_t>(table)].size();
}

namespace {

template <typename Layout>
void AddLaidOut(NamedFields& fields, Table table, std::string_view bytes) {
  // The record is laid over a blank buffer of the layout's full length: a short record leaves its
  // missing fields blank, and a longer one is cut at kLength.
  legacy::RecordBuffer<Layout> buffer;
  std::fill(buffer.Image().begin(), buffer.Image().end(), ' ');
  std::memcpy(buffer.Image().data(), bytes.data(), std::min(bytes.size(), Layout::kLength));
  fields.AddAll(table, buffer);
}

}  // namespace

void NamedFields::AddRecord(Table table, std::string_view bytes) {
  // A table outside these four cases adds nothing.
  switch (table) {
    case Table::kVehicle:
      return AddLaidOut<legacy::VehicleLayout>(*this, table, bytes);
    case Table::kMaintenance:
      return AddLaidOut<legacy::MaintenanceLayout>(*this, table, bytes);
    case Table::kParts:
      return AddLaidOut<legacy::PartLayout>(*this, table, bytes);
    case Table::kImages:
      return AddLaidOut<legacy::ImageLayout>(*this, table, bytes);
  }
}

void NamedFields::Add(std::string name, std::string_view field) {
  std::string text;
  // Trailing blanks are dropped before the code-page conversion, so padded fields show only their
  // text.
  codePage_.AppendUtf8(WithoutTrailingBlanks(field), text);
  fields_.emplace_back(std::move(name), std::move(text));
}

std::span<const NamedText> NamedFields::Views() {
  // Rebuilt from fields_ on each call, so a later Add needs a fresh call to be seen.
  views_.clear();
  for (const auto& [name, text] : fields_)
    views_.push_back({name, text});
  return views_;
}

}  // namespace wl::conversion
