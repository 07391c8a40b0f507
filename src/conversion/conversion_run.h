#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "legacy/file_reach.h"
#include "platform/dao/status.h"
#include "util/table.h"

namespace wl::conversion {

using util::kTableCount;
using util::Table;
using util::TableName;

// Rows whose Update the database refused, by what the refusal means to the user.
struct RefusedRows {
  // A duplicate key whose stored row holds the same values (columns made from today's date
  // aside): nothing of the refused row is missing from the database.
  std::int32_t copies = 0;
  std::int32_t conflicts = 0;  // a duplicate key whose stored row holds other values
  std::int32_t other = 0;      // any other refusal, or a duplicate whose stored row was not read

  friend bool operator==(const RefusedRows&, const RefusedRows&) = default;
};

// What happened to one table's rows in a run, beyond the counter the window shows.
struct TableTally {
  std::int32_t stored = 0;  // rows in the database: stored by Update and not lost since
  std::int32_t failed = 0;  // failed statements while writing this table's rows, lost rows
                            // ("Commit") included
  // Records of this table's old file that a damage known from the Test kept from being read.
  std::int32_t notReached = 0;
  // Rows refused as duplicates that a resumed run found stored, with the same values, by an
  // earlier run into the same database: neither stored again nor failed.
  std::int32_t alreadyThere = 0;
  RefusedRows refused;

  friend bool operator==(const TableTally&, const TableTally&) = default;
};

// The address Get Position gives an old record: unique within its file, also when the file
// is read from its data pages. kNoAddress where the record manager named none.
using RecordAddress = std::uint32_t;
inline constexpr RecordAddress kNoAddress = 0xFFFFFFFFu;

// What became of each record of one old file; the five add up to the file's old records.
struct RecordOutcomes {
  std::int64_t stored = 0;        // at least one row made from it is in the database
  std::int64_t refused = 0;       // offered, and every row made from it was refused (or lost)
  std::int64_t unmatched = 0;     // read, but never offered: nothing it belongs to was met
  std::int64_t notReached = 0;    // claimed by the file but read by neither walk nor salvage
  std::int64_t notConverted = 0;  // the run stopped before offering it

  std::int64_t Sum() const { return stored + refused + unmatched + notReached + notConverted; }
  friend bool operator==(const RecordOutcomes&, const RecordOutcomes&) = default;
};

// One table's share of a run. The table's old file has the same index as the table.
struct TableRun {
  std::int32_t attempted = 0;   // rows attempted: the counter the window shows
  std::int16_t readStatus = 0;  // status of the latest read of the table's old file
  TableTally tally;
  // Once the run has ended: the larger of Stat's count and the distinct records read, and
  // what became of each of them.
  std::int64_t oldRecords = 0;
  RecordOutcomes account;
};

// The state of one conversion run: created zeroed when the run starts, gone when it ends.
struct ConversionRun {
  std::int32_t errorCount = 0;  // statements that failed; +1 per failure
  std::array<TableRun, kTableCount> tables{};
  std::string summaryText;  // the closing message, once composed
  // Each old file's damage as the run knows it (index 0 to 3, as the tables): a file known
  // damaged carries the Test's findings; a file whose read loop met damage during the run
  // (a status other than 0 and 9) carries the first such read, with `counted` false. Sound
  // files answer Damaged() false.
  legacy::FileSetReach damage{};
  // Set when the database could no longer be written (a commit failed and lost rows): why.
  // The run stopped there; the lost rows are counted as failed "Commit" statements.
  dao::Status writeFailure;
  std::int32_t lostRows = 0;  // rows stored and then lost with that failure
  bool accounted = false;     // every table's oldRecords and account are filled in

  TableRun& At(Table table) { return tables[static_cast<std::size_t>(table)]; }
  const TableRun& At(Table table) const { return tables[static_cast<std::size_t>(table)]; }

  // The four row counters under the names the rest of the system speaks of.
  std::int32_t vehicleCount() const { return At(Table::kVehicle).attempted; }
  std::int32_t maintenanceCount() const { return At(Table::kMaintenance).attempted; }
  std::int32_t partCount() const { return At(Table::kParts).attempted; }
  std::int32_t imageCount() const { return At(Table::kImages).attempted; }
};

// Adds one to a counter. A pathological set of old files (tens of thousands of events on one
// date, each offered the same parts) could pass 2^31 offers; the counter then stays at its
// largest value instead of wrapping.
inline void Bump(std::int32_t& counter) {
  if (counter < std::numeric_limits<std::int32_t>::max()) ++counter;
}

}  // namespace wl::conversion
