#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wl::review {

// What became of one table's old records; the five add up to its old records.
struct RecordOutcomes {
  std::int64_t stored = 0;
  std::int64_t refused = 0;
  std::int64_t unmatched = 0;
  std::int64_t notReached = 0;
  std::int64_t notConverted = 0;

  std::int64_t Sum() const { return stored + refused + unmatched + notReached + notConverted; }
  friend bool operator==(const RecordOutcomes&, const RecordOutcomes&) = default;
};

// One output table's line of the end report, like the lines database loaders print.
struct TableTally {
  std::string table;
  std::int64_t oldRecords = 0;  // records in the old file, as the test step counted them
  std::int64_t attempted = 0;   // rows the conversion started
  std::int64_t stored = 0;      // rows the database kept
  std::int64_t failed = 0;      // statements that failed for this table
  double seconds = 0;           // time spent writing this table's rows
  // Records of the old file that a damage kept from being read (and so from being converted).
  std::int64_t notReached = 0;
  // Rows a resumed run found stored by an earlier run, with the same values.
  std::int64_t alreadyThere = 0;
  // Rows whose Update was refused: duplicates that hold the stored row's values, duplicates
  // that differ from it, and rows refused for any other reason.
  std::int64_t refusedCopies = 0;
  std::int64_t refusedConflicts = 0;
  std::int64_t refusedOther = 0;
  // Once a conversion has run: the outcome of every old record.
  std::optional<RecordOutcomes> account = std::nullopt;
};

// An old file whose walk in key order ended on damage before its end.
struct DamagedFile {
  std::string file;  // "WL02.TBL"
  int status = 0;    // what the read that met the damage answered
  int operation = 0;
  bool counted = false;  // the counts are known (found by the Test, not during the run)
  std::int64_t reached = 0;
  std::int64_t notReached = 0;
  // Rows a resumed run found stored by an earlier run, with the same values.
  std::int64_t alreadyThere = 0;
};

// An old file read by salvage (--salvage) from its data pages instead of its damaged index.
struct SalvagedFile {
  std::string file;                   // "WL02.TBL"
  std::uint64_t claimedRecords = 0;   // the header's record count
  std::uint64_t salvagedRecords = 0;  // live records found in sound data pages
  std::uint64_t damagedRecords = 0;   // of those, read without their unsound variable part
  std::uint64_t damagedPages = 0;     // pages that may have held records, skipped
  std::int64_t notReached = 0;        // records the salvage could not recover
};

// How many values the rules supplied to one column (the lines of the --changes file).
struct SuppliedCount {
  std::string table;
  std::string column;
  std::string rule;  // "date", "event-number", "month" or "number"
  std::int64_t count = 0;
};

// What a run reports at its end: the Test's findings, the salvages, what the conversion did
// table by table, and how the run ended. Built by report_assembly; the front ends format it.
struct RunReport {
  std::string sourceDir;
  std::string database;
  std::string encoding;
  std::string summary;  // the closing text exactly as the window shows it
  bool testOnly = false;
  bool interrupted = false;
  bool resume = false;  // --resume: the tables also say how many rows were already there
  bool dryRun = false;  // --dry-run: the rows stored are those that would be stored
  int exitStatus = 0;
  // Why the run did not end cleanly (old files not opened, database not opened or not
  // written, ...), in the words stderr used; empty when nothing went wrong.
  std::string error;
  // What the run reported along the way (the record manager's "Database Information" reports
  // and the like), as stderr showed them.
  std::vector<std::string> messages;
  double seconds = 0;              // the whole conversion, wall clock
  std::vector<TableTally> tables;  // empty when the old files were not opened
  std::vector<DamagedFile> damagedFiles;
  // Asked to salvage (--salvage): only then does the JSON report list the salvaged files.
  bool salvage = false;
  std::vector<SalvagedFile> salvagedFiles;
  // The values supplied by the rules, by table and column, when they were listed (--changes).
  std::optional<std::vector<SuppliedCount>> supplied;

  TableTally Total() const;
};

}  // namespace wl::review
