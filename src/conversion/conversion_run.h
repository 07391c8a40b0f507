#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "legacy/file_reach.h"
#include "platform/dao/status.h"

namespace wl::conversion {

// The four output tables that receive rows, in the order of the old files.
enum class Table : std::uint8_t { kVehicle, kMaintenance, kParts, kImages };
inline constexpr int kTableCount = 4;

inline constexpr std::string_view TableName(Table table) {
  constexpr std::array<std::string_view, kTableCount> kNames{"vehicle", "maintenance", "parts",
                                                             "images"};
  return kNames[static_cast<std::size_t>(table)];
}

// The element of the window's lblNumRecs that shows a table's counter (4 to 7).
inline constexpr int CounterElement(Table table) {
  return 4 + static_cast<int>(table);
}

// What happened to one table's rows in a run, beyond the counter the window shows.
struct TableTally {
  std::int32_t stored = 0;  // rows in the database: stored by Update and not lost since
  std::int32_t failed = 0;  // failed statements while writing this table's rows, lost rows
                            // ("Commit") included
  // Records of this table's old file that a damage known from the Test kept from being read.
  std::int32_t notReached = 0;

  friend bool operator==(const TableTally&, const TableTally&) = default;
};

// The state of one conversion run: created zeroed when the run starts, gone when it ends.
struct ConversionRun {
  std::int32_t errorCount = 0;        // statements that failed; +1 per failure
  std::int32_t vehicleCount = 0;      // vehicle rows attempted
  std::int32_t maintenanceCount = 0;  // maintenance rows attempted
  std::int32_t partCount = 0;         // part rows attempted
  std::int32_t imageCount = 0;        // image rows attempted
  std::int16_t vehicleStatus = 0;     // status of the latest read of each old file
  std::int16_t maintenanceStatus = 0;
  std::int16_t partStatus = 0;
  std::int16_t imageStatus = 0;
  std::string summaryText;  // the closing message, once composed
  std::array<TableTally, kTableCount> tallies{};
  // Each old file's damage as the run knows it (index 0 to 3, as the tables): a file known
  // damaged carries the Test's findings; a file whose read loop met damage during the run
  // (a status other than 0 and 9) carries the first such read, with `counted` false. Sound
  // files answer Damaged() false.
  legacy::FileSetReach damage{};
  // Set when the database could no longer be written (a commit failed and lost rows): why.
  // The run stopped there; the lost rows are counted as failed "Commit" statements.
  dao::Status writeFailure;
  std::int32_t lostRows = 0;  // rows stored and then lost with that failure

  TableTally& Tally(Table table) { return tallies[static_cast<std::size_t>(table)]; }
  const TableTally& Tally(Table table) const { return tallies[static_cast<std::size_t>(table)]; }
};

// Adds one to a counter. A pathological set of old files (tens of thousands of events on one
// date, each offered the same parts) could pass 2^31 offers; the counter then stays at its
// largest value instead of wrapping.
inline void Bump(std::int32_t& counter) {
  if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

}  // namespace wl::conversion
