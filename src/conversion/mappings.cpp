/*
 * Holds the four column mappings as constant arrays and hands each out as a span. Each entry gives
 * a column ordinal, the rule that makes its value, and the source buffer and field number the rule
 * reads. Fixed rules also carry their constant. Field numbers need not follow ordinal order:
 * vehicle ordinals 3 and 4 take fields 4 and 3, and ordinals 59 to 66 have no entry. Each array's
 * declared size must equal its count of entries. A larger size would append value-initialized
 * entries, each writing ordinal 0 by trimmed text with no source.
 */
#include "conversion/mappings.h"

#include <array>

namespace wl::conversion {
namespace {

using R = Rule;
using S = Source;

// clang-format off
constexpr std::array<ColumnMapping, 64> kVehicle{{
    {0, R::kTrimmedText, S::kVehicle, 0},
    {1, R::kTrimmedText, S::kVehicle, 1},
    {2, R::kTrimmedText, S::kVehicle, 2},
    {3, R::kTrimmedText, S::kVehicle, 4},
    {4, R::kTrimmedText, S::kVehicle, 3},  // VehicleKey
    {5, R::kTrimmedText, S::kVehicle, 21},
    {6, R::kTrimmedText, S::kVehicle, 22},
    {7, R::kTrimmedText, S::kVehicle, 25},
    {8, R::kTrimmedText, S::kVehicle, 24},
    {9, R::kLeadingNumber, S::kVehicle, 23},
    {10, R::kLeadingNumber, S::kVehicle, 26},
    {11, R::kLeadingNumber, S::kVehicle, 27},
    {12, R::kTrimmedText, S::kVehicle, 28},
    {13, R::kTrimmedText, S::kVehicle, 29},
    {14, R::kTrimmedText, S::kVehicle, 70},
    {15, R::kTrimmedText, S::kVehicle, 32},
    {16, R::kLeadingNumber, S::kVehicle, 33},
    {17, R::kTrimmedText, S::kVehicle, 31},
    {18, R::kTrimmedText, S::kVehicle, 30},
    {19, R::kTrimmedText, S::kVehicle, 35},
    {20, R::kTrimmedText, S::kVehicle, 36},
    {21, R::kTrimmedText, S::kVehicle, 37},
    {22, R::kLeadingNumber, S::kVehicle, 39},
    {23, R::kTrimmedText, S::kVehicle, 38},
    {24, R::kLeadingNumber, S::kVehicle, 40},
    {25, R::kTrimmedText, S::kVehicle, 34},
    {26, R::kFixedText, S::kNone, 0, kImportedRecord},
    {27, R::kTrimmedText, S::kVehicle, 17},
    {28, R::kTrimmedText, S::kVehicle, 18},
    {29, R::kTrimmedText, S::kVehicle, 19},
    {30, R::kTrimmedText, S::kVehicle, 20},
    {31, R::kTrimmedText, S::kVehicle, 41},
    {32, R::kTrimmedText, S::kVehicle, 42},
    {33, R::kTrimmedText, S::kVehicle, 71},
    {34, R::kLeadingNumber, S::kVehicle, 43},
    {35, R::kLeadingNumber, S::kVehicle, 44},
    {36, R::kLeadingNumber, S::kVehicle, 45},
    {37, R::kTrimmedText, S::kVehicle, 46},
    {38, R::kDateOrToday, S::kVehicle, 47},
    {39, R::kTrimmedText, S::kVehicle, 48},
    {40, R::kDateOrToday, S::kVehicle, 49},
    {41, R::kFixedText, S::kNone, 0, kUnknown},
    {42, R::kFixedText, S::kNone, 0, kImportedRecord},
    {43, R::kTrimmedText, S::kVehicle, 50},
    {44, R::kTrimmedText, S::kVehicle, 51},
    {45, R::kTrimmedText, S::kVehicle, 52},
    {46, R::kTrimmedText, S::kVehicle, 53},
    {47, R::kTrimmedText, S::kVehicle, 54},
    {48, R::kTrimmedText, S::kVehicle, 55},
    {49, R::kLeadingNumber, S::kVehicle, 56},
    {50, R::kDateOrToday, S::kVehicle, 57},
    {51, R::kDateOrToday, S::kVehicle, 9},
    {52, R::kLeadingNumber, S::kVehicle, 10},
    {53, R::kTrimmedText, S::kVehicle, 11},
    {54, R::kTrimmedText, S::kVehicle, 12},
    {55, R::kTrimmedText, S::kVehicle, 13},
    {56, R::kLeadingNumber, S::kVehicle, 16},
    {57, R::kDateOrToday, S::kVehicle, 15},
    {58, R::kTrimmedText, S::kVehicle, 72},
    // 59 to 66 are never set: they keep what the database gives a new row.
    {67, R::kTrimmedText, S::kVehicle, 5},
    {68, R::kTrimmedText, S::kVehicle, 6},
    {69, R::kFullWidthText, S::kVehicle, 7},
    {70, R::kLeadingNumber, S::kVehicle, 8},
    {71, R::kTodayDate, S::kNone, 0},
}};

// Ordinals 5 and 6 both read field 7, so they get the same number. Ordinals 9 and 10 read back the
// pending row's ordinal 0, so they see the date as kDateOrToday wrote it. Ordinal 0 comes first in
// table order, so it is set before they read it.
constexpr std::array<ColumnMapping, 11> kMaintenance{{
    {0, R::kDateOrToday, S::kMaintenance, 1},    // EventDate
    {1, R::kTrimmedText, S::kMaintenance, 5},    // EventNumber, as filled
    {2, R::kLeadingNumber, S::kMaintenance, 6},
    {3, R::kTrimmedText, S::kMaintenance, 3},
    {4, R::kFixedText, S::kNone, 0, kUnknown},
    {5, R::kLeadingNumber, S::kMaintenance, 7},
    {6, R::kLeadingNumber, S::kMaintenance, 7},  // the same field as ordinal 5
    {7, R::kTrimmedText, S::kMaintenance, 8},
    {8, R::kTrimmedText, S::kMaintenance, 0},    // VehicleKey
    {9, R::kMonthKey, S::kPendingRow, 0},
    {10, R::kMonthName, S::kPendingRow, 0},
}};

// Ordinals 7 and 8 read the maintenance record's date field 1 itself. They do not read the written
// maintenance row, as maintenance ordinals 9 and 10 do.
constexpr std::array<ColumnMapping, 9> kParts{{
    {0, R::kLeadingNumber, S::kPart, 3},
    {1, R::kTrimmedText, S::kPart, 5},
    {2, R::kLeadingNumber, S::kPart, 6},
    {3, R::kTrimmedText, S::kPart, 4},
    {4, R::kTrimmedText, S::kPart, 7},
    {5, R::kTrimmedText, S::kMaintenance, 0},  // VehicleKey
    {6, R::kTrimmedText, S::kMaintenance, 5},  // EventNumber, as filled
    {7, R::kMonthKey, S::kMaintenance, 1},     // EventDate, untested
    {8, R::kMonthName, S::kMaintenance, 1},
}};

// In ordinal 4's entry, the empty braces fill the unused text constant and the last 0 is the fixed
// number written.
constexpr std::array<ColumnMapping, 5> kImages{{
    {0, R::kTrimmedText, S::kImage, 4},
    {1, R::kTrimmedText, S::kImage, 3},
    {2, R::kTrimmedText, S::kMaintenance, 0},  // VehicleKey
    {3, R::kTrimmedText, S::kMaintenance, 5},  // EventNumber, as filled
    {4, R::kFixedNumber, S::kNone, 0, {}, 0},
}};
// clang-format on

}  // namespace

// Each span views a constexpr array of static storage, so it stays valid for the whole program.
std::span<const ColumnMapping> VehicleColumns() {
  return kVehicle;
}
std::span<const ColumnMapping> MaintenanceColumns() {
  return kMaintenance;
}
std::span<const ColumnMapping> PartColumns() {
  return kParts;
}
std::span<const ColumnMapping> ImageColumns() {
  return kImages;
}

}  // namespace wl::conversion
