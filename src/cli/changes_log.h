#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/review_files.h"
#include "cli/run_report.h"
#include "conversion/supplied_values.h"
#include "review/changes.h"
#include "review/held_rows.h"
#include "util/output_file.h"

namespace wl::cli {

// The lines of one stored row: `{"table", "column", "key", "rule", "old", "new"}` for each of
// its supplied values, each followed by a line break. `key` names the columns of the table's
// unique key with the values the row holds there.
std::string FormatChangeLines(const conversion::SuppliedRow& row);

// The --changes file: one JSON line per value the rules supplied to a row that is in the
// database. A row's lines are held until a commit reaches the row, so a row lost with a
// failed commit (named in the rejects) leaves no line: every line is a value in the file.
// Put in place complete by Close (see util::OutputFile); a failed write is remembered and Close
// answers it.
class ChangesLog : public review::CommittedSuppliedRows {
 public:
  // On failure answers false and `error` says why.
  bool Open(const std::string& path, std::string& error);
  // Writes to standard output (see util::OutputFile::OpenStream).
  void OpenStream(std::FILE* stream) { file_.OpenStream(stream); }
  bool IsOpen() const { return file_.IsOpen(); }
  // With --resume: the interrupted run's lines at `path` go first, and a line of this run
  // already among them is not written again (see CarriedLines). On failure answers false and
  // `error` says why.
  bool Carry(CarriedLines& carried, const std::string& path, std::string& error);

  void OnRowStored(const conversion::SuppliedRow& row) override;
  // A row found already there is in the database: its lines are written at once.
  void OnRowFound(const conversion::SuppliedRow& row) override;

  // Puts the file in place; answers false when any part of it could not be written. Rows
  // still held are not known to be in the database and are left out.
  bool Close(std::string& error);
  // Leaves no file: for a run that never started converting.
  void Discard() { file_.Discard(); }

  // The lines written, by table (in the order of the tables), column and rule.
  std::vector<SuppliedCount> Counts() const { return counts_.Counts(); }

 protected:
  void OnRowCommitted(const conversion::SuppliedRow& row) override;

 private:
  // Writes the row's lines, without those already carried.
  void WriteRow(const conversion::SuppliedRow& row);

  util::OutputFile file_;
  CarriedLines* carried_ = nullptr;
  review::SuppliedCounts counts_;  // the lines written
};

}  // namespace wl::cli
