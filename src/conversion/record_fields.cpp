#include "conversion/record_fields.h"

#include <array>
#include <string>
#include <vector>

#include "conversion/mappings.h"
#include "legacy/event_records.h"
#include "legacy/field_names.h"
#include "legacy/vehicle_record.h"
#include "output/output_connection.h"

namespace wl::conversion {
namespace {

template <typename Layout>
std::vector<std::string> NamesOf(Table table, Source own, std::span<const ColumnMapping> columns) {
  const std::span<const std::string_view> written = output::WrittenColumns(TableName(table));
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
  return field < names.size() ? std::string_view(names[field]) : std::string_view();
}

std::size_t RecordFieldCount(Table table) {
  return AllNames()[static_cast<std::size_t>(table)].size();
}

}  // namespace wl::conversion
