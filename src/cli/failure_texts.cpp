/*
 * Builds the sentences wrenlog-convert prints when a run fails: small helpers for what the
 * database kept and for a --new-db path that is taken, and one long message for a database that
 * stopped taking rows. That message puts the cause, the committed count, the rows lost after the
 * last commit and the command that finishes the run into a single line.
 */
#include "cli/failure_texts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>

namespace wl::cli {

std::string WithoutFinalStop(std::string text) {
  // Every trailing stop and space is stripped, so "disk full. " becomes "disk full" and the caller
  // can go on with the sentence; a text of only stops and spaces ends empty.
  while (!text.empty() && (text.back() == '.' || text.back() == ' '))
    text.pop_back();
  return text;
}

std::string KeptText(bool converted) {
  return converted ? "the rows reported stored are in the database"
                   : "no row was written to the database";
}

std::string ExistsText(const std::string& newDatabasePath) {
  return fmt::format("{}: the file already exists; it was left unchanged", newDatabasePath);
}

// The rows in the file are the committed ones; the tables' own figures are given when they add
// up to exactly that, which they do when every lost row was taken back from its table's count.
std::string WriteFailureText(const std::string& database, const RunReport& report,
                             const conversion::ConversionRun& run,
                             const dao::WriteProgress& written, bool rejectsListed,
                             bool newDatabase) {
  const TableTally total = report.Total();
  std::string stored;
  // The per-table list is given only when the report's total equals the committed count exactly; a
  // negative total never does.
  if (total.stored >= 0 && static_cast<std::uint64_t>(total.stored) == written.committed) {
    std::string perTable;
    for (const auto& table : report.tables)
      perTable += fmt::format("{}{} {}", perTable.empty() ? "" : ", ", table.table, table.stored);
    stored = fmt::format("{} rows are stored ({})", written.committed, perTable);
  } else {
    stored = fmt::format("{} rows are stored", written.committed);
  }
  // A failure the run itself recorded wins over the writer's own, and its lost count is clamped at
  // zero; otherwise lost counts the rows stored past the last commit: stored 120, committed 100
  // gives 20, and the min keeps committed above stored from wrapping the unsigned subtraction
  // round.
  const dao::Status& cause = run.writeFailure.ok() ? written.failure : run.writeFailure;
  const std::uint64_t lost = run.writeFailure.ok()
                                 ? written.stored - std::min(written.stored, written.committed)
                                 : static_cast<std::uint64_t>(std::max(run.lostRows, 0));
  return fmt::format(
      "{}: the database could not be written: {}; the conversion stopped there. {}; {} "
      "row{} written after the last successful commit {} lost{}. Free space and run the same "
      "command again with {}: the rows stored now are found there, not offered twice",
      database, WithoutFinalStop(cause.ToString()), stored, lost, lost == 1 ? "" : "s",
      lost == 1 ? "was" : "were", rejectsListed ? " and listed in the rejects file" : "",
      newDatabase ? fmt::format("--db {} --resume in place of --new-db", database)
                  : std::string("--resume added"));
}

}  // namespace wl::cli
