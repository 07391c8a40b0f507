/*
 * Reads the vehicle file's first record in key order, turns its vehicle key into the text a
 * vehicle row stores, and asks output::InspectHeldRows whether the database holds that key. When
 * it does, the answer carries each table's current row count.
 */
#include "conversion/earlier_conversion.h"

#include <array>
#include <cstddef>
#include <span>

#include "conversion/value_rules.h"
#include "legacy/vehicle_record.h"

namespace wl::conversion {

util::Result<std::optional<EarlierConversion>> FindEarlierConversion(
    legacy::Gateway& gateway, const host::CodePage& codePage, const std::string& databasePath,
    output::InspectFrom from) {
  std::array<std::byte, legacy::VehicleLayout::kLength> record{};
  legacy::FixedText<legacy::kKeyLength> key;
  // Any status but Ok, an empty file included, answers none rather than an error.
  if (gateway.ReadInto(legacy::kOpGetFirst, util::Table::kVehicle, record, key) !=
      legacy::kStatusOk) {
    return std::optional<EarlierConversion>();
  }
  const legacy::FieldSpan field =
      legacy::VehicleLayout::kFields[legacy::VehicleLayout::kVehicleKey];
  const std::string_view bytes(reinterpret_cast<const char*>(record.data()) + field.offset,
                               field.width);
  // The key as the vehicle row stores it: trimmed, then in UTF-8.
  EarlierConversion earlier{codePage.ToUtf8(TrimmedText(bytes)), {}};
  auto held = output::InspectHeldRows(databasePath, earlier.vehicleKey, from);
  // A database that cannot be inspected is an error; one lacking the key is simply none.
  if (!held.ok()) return held.status();
  if (!held->holdsVehicleKey) return std::optional<EarlierConversion>();
  earlier.rows = held->rows;
  return std::optional<EarlierConversion>(std::move(earlier));
}

}  // namespace wl::conversion
