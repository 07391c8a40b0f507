#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The four mappings of old records onto new rows, as data: for each column ordinal the rule
// that makes its value and where the rule takes its input. The writers apply the entries in
// table order, one trapped statement each.

namespace wl::conversion {

enum class Rule : std::uint8_t {
  kTrimmedText,
  kFullWidthText,
  kLeadingNumber,
  kDateOrToday,
  kTodayDate,
  kFixedText,
  kFixedNumber,
  kMonthKey,
  kMonthName,
};

// Which buffer a rule reads. kPendingRow reads back a column of the row being written
// (`field` is then the ordinal read); kNone takes the entry's constant or the clock.
enum class Source : std::uint8_t { kNone, kVehicle, kMaintenance, kPart, kImage, kPendingRow };

struct ColumnMapping {
  std::int16_t ordinal;
  Rule rule;
  Source source;
  std::uint8_t field;          // the field number in the source record, or the ordinal read
  std::string_view text = {};  // kFixedText's constant
  std::int16_t number = 0;     // kFixedNumber's constant
};

inline constexpr std::string_view kImportedRecord =
    "Imported Record - Not available in prior database";
inline constexpr std::string_view kUnknown = "unknown";

// 64 of the first 72 ordinals of `vehicle`: 0 to 58, then 67 to 71.
std::span<const ColumnMapping> VehicleColumns();
// Ordinals 0 to 10 of `maintenance`. The writer fills a blank EventNumber between ordinal 0
// and ordinal 1; ordinals 9 and 10 read ordinal 0 back from the pending row.
std::span<const ColumnMapping> MaintenanceColumns();
// Ordinals 0 to 8 of `parts`; 5 to 8 come from the maintenance event.
std::span<const ColumnMapping> PartColumns();
// Ordinals 0 to 4 of `images`; 2 and 3 come from the maintenance event.
std::span<const ColumnMapping> ImageColumns();

}  // namespace wl::conversion
