/*
 * Formats the review's RunReport for the end of a run, either as fixed-width text tables or as one
 * JSON line. The text report takes one of two layouts, chosen by whether the total carries an
 * account of record outcomes; each layout has a resumed variant with an extra "already there"
 * column 13 wide. Headers, dash rules and data lines all go through the same format string, so the
 * columns line up. Both reports put the total after the tables, timed by the whole run instead of
 * by the tables' own times. RefusedRowsText describes the refused rows as a separate sentence.
 */
#include "cli/run_report.h"

#include <fmt/format.h>

#include <cmath>

#include "cli/json_line.h"
#include "util/table.h"

namespace wl::cli {

namespace {

// Widths: 16 for the table name, 11 for each count and 9 for seconds, with two spaces between
// columns.
constexpr const char* kRowFormat = "{:<16}  {:>11}  {:>11}  {:>11}  {:>11}  {:>11}  {:>9}\n";
// A resumed run's table: "already there" after "stored".
constexpr const char* kResumedRowFormat =
    "{:<16}  {:>11}  {:>11}  {:>11}  {:>13}  {:>11}  {:>11}  {:>9}\n";

// Seconds are formatted first as a string with three decimals, so 1.5 prints as "1.500" and is
// still right-aligned by the width.
std::string TextLine(const TableTally& t, bool resume) {
  if (resume) {
    return fmt::format(kResumedRowFormat, t.table, t.oldRecords, t.attempted, t.stored,
                       t.alreadyThere, t.failed, t.notReached, fmt::format("{:.3f}", t.seconds));
  }
  return fmt::format(kRowFormat, t.table, t.oldRecords, t.attempted, t.stored, t.failed,
                     t.notReached, fmt::format("{:.3f}", t.seconds));
}

std::string RuleLine(bool resume) {
  const std::string column(11, '-');
  if (resume) {
    return fmt::format(kResumedRowFormat, std::string(16, '-'), column, column, column,
                       std::string(13, '-'), column, column, std::string(9, '-'));
  }
  return fmt::format(kRowFormat, std::string(16, '-'), column, column, column, column, column,
                     std::string(9, '-'));
}

// With the account: the records' outcomes, then the rows.
constexpr const char* kAccountFormat =
    "{:<16}  {:>11}  {:>11}  {:>11}  {:>11}  {:>11}  {:>13}  {:>11}  {:>11}  {:>11}  {:>9}\n";
constexpr const char* kResumedAccountFormat =
    "{:<16}  {:>11}  {:>11}  {:>11}  {:>11}  {:>11}  {:>13}  {:>11}  {:>11}  {:>13}  {:>11}  "
    "{:>9}\n";
// The old records' columns: old records to not converted.
constexpr std::size_t kRecordsWidth = 5 * 11 + 13 + 5 * 2;

// A tally without an account shows zeros in the record columns.
std::string AccountLine(const TableTally& t, bool resume) {
  const RecordOutcomes a = t.account.value_or(RecordOutcomes{});
  const std::string seconds = fmt::format("{:.3f}", t.seconds);
  if (resume) {
    return fmt::format(kResumedAccountFormat, t.table, t.oldRecords, a.stored, a.refused,
                       a.unmatched, a.notReached, a.notConverted, t.attempted, t.stored,
                       t.alreadyThere, t.failed, seconds);
  }
  return fmt::format(kAccountFormat, t.table, t.oldRecords, a.stored, a.refused, a.unmatched,
                     a.notReached, a.notConverted, t.attempted, t.stored, t.failed, seconds);
}

// The first line centres " old records " and " rows " in dashes across their column groups;
// kRecordsWidth is 78, that is five columns of 11, one of 13 and five two-space gaps. The rows
// group spans 37 (three columns of 11 and two gaps), or 52 when resumed (adding the 13-wide column
// and one more gap). The seconds column has no caption above it.
std::string AccountHeader(bool resume) {
  const std::size_t rowsWidth = resume ? 3 * 11 + 13 + 3 * 2 : 3 * 11 + 2 * 2;
  std::string out = fmt::format("{:<16}  {:-^{}}  {:-^{}}\n", "", " old records ", kRecordsWidth,
                                " rows ", rowsWidth);
  const std::string column(11, '-');
  if (resume) {
    out += fmt::format(kResumedAccountFormat, "table", "old records", "stored", "refused",
                       "unmatched", "not reached", "not converted", "attempted", "stored",
                       "already there", "failed", "seconds");
    out += fmt::format(kResumedAccountFormat, std::string(16, '-'), column, column, column, column,
                       column, std::string(13, '-'), column, column, std::string(13, '-'), column,
                       std::string(9, '-'));
  } else {
    out += fmt::format(kAccountFormat, "table", "old records", "stored", "refused", "unmatched",
                       "not reached", "not converted", "attempted", "stored", "failed", "seconds");
    out += fmt::format(kAccountFormat, std::string(16, '-'), column, column, column, column, column,
                       std::string(13, '-'), column, column, column, std::string(9, '-'));
  }
  return out;
}

std::string AccountRule(bool resume) {
  const std::string column(11, '-');
  if (resume) {
    return fmt::format(kResumedAccountFormat, std::string(16, '-'), column, column, column, column,
                       column, std::string(13, '-'), column, column, std::string(13, '-'), column,
                       std::string(9, '-'));
  }
  return fmt::format(kAccountFormat, std::string(16, '-'), column, column, column, column, column,
                     std::string(13, '-'), column, column, column, std::string(9, '-'));
}

// Whether every old record became a row, and if not, what became of the others.
std::string AccountVerdict(const RecordOutcomes& total) {
  // Equal totals mean every other outcome adds nothing. Otherwise only non-zero outcomes are
  // named, joined by commas: refused 2 and not reached 1 give "2 refused, 1 not reached".
  if (total.Sum() == total.stored) return "Every old record was stored.\n";
  std::string parts;
  const auto add = [&parts](std::int64_t count, std::string_view what) {
    if (count == 0) return;
    parts += fmt::format("{}{} {}", parts.empty() ? "" : ", ", count, what);
  };
  add(total.refused, "refused");
  add(total.unmatched, "unmatched");
  add(total.notReached, "not reached");
  add(total.notConverted, "not converted");
  return fmt::format("Not every old record was stored: {} (the rejects file lists them).\n", parts);
}

// Times are measured to the millisecond; finer digits would only be noise.
double Milliseconds(double seconds) {
  // 1.23456 seconds becomes 1.235.
  return std::round(seconds * 1000) / 1000;
}

// ordered_json keeps the insertion order, so the keys come out in the order written here;
// "already_there" appears only for a resumed run and "account" only when the tally has one.
nlohmann::ordered_json JsonTally(const TableTally& t, bool resume) {
  nlohmann::ordered_json tally = {{"table", t.table},
                                  {"old_records", t.oldRecords},
                                  {"attempted", t.attempted},
                                  {"stored", t.stored}};
  if (resume) tally["already_there"] = t.alreadyThere;
  tally["failed_statements"] = t.failed;
  tally["refused_rows"] = {
      {"copies", t.refusedCopies}, {"conflicts", t.refusedConflicts}, {"other", t.refusedOther}};
  tally["not_reached"] = t.notReached;
  if (t.account) {
    tally["account"] = {{"stored", t.account->stored},
                        {"refused", t.account->refused},
                        {"unmatched", t.account->unmatched},
                        {"not_reached", t.account->notReached},
                        {"not_converted", t.account->notConverted}};
  }
  tally["seconds"] = Milliseconds(t.seconds);
  return tally;
}

constexpr const char* kSuppliedFormat = "{:<16}  {:<24}  {:<12}  {:>11}\n";

// Lists the entries in the order given, then a Total line with the sum of all their counts.
std::string SuppliedTable(const std::vector<SuppliedCount>& supplied) {
  const std::string rule = fmt::format(kSuppliedFormat, std::string(16, '-'), std::string(24, '-'),
                                       std::string(12, '-'), std::string(11, '-'));
  std::string out = "\nvalues supplied by the rules\n";
  out += fmt::format(kSuppliedFormat, "table", "column", "rule", "count");
  out += rule;
  std::int64_t total = 0;
  for (const SuppliedCount& c : supplied) {
    out += fmt::format(kSuppliedFormat, c.table, c.column, c.rule, c.count);
    total += c.count;
  }
  out += rule;
  out += fmt::format(kSuppliedFormat, "Total", "", "", total);
  return out;
}

// Counts by table (every table, in order) and column.
nlohmann::ordered_json JsonSupplied(const std::vector<SuppliedCount>& supplied) {
  // Every table starts as an empty object, so tables with no supplied values still appear, in
  // kTables order.
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const util::Table table : util::kTables)
    json[std::string(util::TableName(table))] = nlohmann::ordered_json::object();
  for (const SuppliedCount& c : supplied) {
    // operator[] creates a null entry on first use, which counts as 0; counts of the same table
    // and column under different rules are added together.
    nlohmann::ordered_json& count = json[c.table][c.column];
    count = (count.is_number() ? count.get<std::int64_t>() : 0) + c.count;
  }
  return json;
}

nlohmann::ordered_json JsonDamagedFile(const DamagedFile& d) {
  nlohmann::ordered_json file = {
      {"file", d.file}, {"status", d.status}, {"operation", d.operation}};
  // An uncounted file reports null for both reached and not reached instead of zeros.
  file["reached"] = d.counted ? nlohmann::ordered_json(d.reached) : nlohmann::ordered_json();
  file["not_reached"] = d.counted ? nlohmann::ordered_json(d.notReached) : nlohmann::ordered_json();
  return file;
}

nlohmann::ordered_json JsonSalvagedFile(const SalvagedFile& s) {
  return {{"file", s.file},
          {"claimed_records", s.claimedRecords},
          {"salvaged_records", s.salvagedRecords},
          {"damaged_records", s.damagedRecords},
          {"damaged_pages", s.damagedPages},
          {"not_reached", s.notReached}};
}

}  // namespace

std::string FormatTextReport(const RunReport& report) {
  const bool resume = report.resume;
  TableTally total = report.Total();
  // The tables are written interleaved, so their own times add up to less than the run.
  total.seconds = report.seconds;
  // The account layout is used only when the total has an account, and it closes with the verdict
  // line; the supplied-values table follows in either layout.
  if (total.account) {
    std::string out = AccountHeader(resume);
    for (const auto& t : report.tables)
      out += AccountLine(t, resume);
    out += AccountRule(resume);
    out += AccountLine(total, resume);
    out += AccountVerdict(*total.account);
    if (report.supplied) out += SuppliedTable(*report.supplied);
    return out;
  }
  std::string out = resume
                        ? fmt::format(kResumedRowFormat, "table", "old records", "attempted",
                                      "stored", "already there", "failed", "not reached", "seconds")
                        : fmt::format(kRowFormat, "table", "old records", "attempted", "stored",
                                      "failed", "not reached", "seconds");
  out += RuleLine(resume);
  for (const auto& t : report.tables)
    out += TextLine(t, resume);
  out += RuleLine(resume);
  out += TextLine(total, resume);
  if (report.supplied) out += SuppliedTable(*report.supplied);
  return out;
}

std::string FormatJsonReport(const RunReport& report) {
  nlohmann::ordered_json json = {
      {"source", report.sourceDir},        {"database", report.database},
      {"encoding", report.encoding},       {"summary", report.summary},
      {"test_only", report.testOnly},      {"dry_run", report.dryRun},
      {"interrupted", report.interrupted}, {"exit_status", report.exitStatus}};
  // Keys are fixed in order; "salvaged_files" is present only with salvage and "changes" only when
  // supplied values were listed.
  json["error"] = TextOrNull(report.error);
  json["messages"] = report.messages;
  json["tables"] = nlohmann::ordered_json::array();
  for (const auto& t : report.tables)
    json["tables"].push_back(JsonTally(t, report.resume));
  json["damaged_files"] = nlohmann::ordered_json::array();
  for (const auto& d : report.damagedFiles)
    json["damaged_files"].push_back(JsonDamagedFile(d));
  if (report.salvage) {
    json["salvaged_files"] = nlohmann::ordered_json::array();
    for (const auto& s : report.salvagedFiles)
      json["salvaged_files"].push_back(JsonSalvagedFile(s));
  }
  TableTally total = report.Total();
  total.seconds = report.seconds;
  json["total"] = JsonTally(total, report.resume);
  if (report.supplied) json["changes"] = JsonSupplied(*report.supplied);
  return JsonLine(json);
}

}  // namespace wl::cli

namespace wl::cli {

// Copies 1, conflicts 2, other 0 give "3 rows refused: 1 copy of a row already stored (nothing of
// it is missing), 2 differ from the stored row, 0 for other reasons; see the rejects".
std::string RefusedRowsText(const TableTally& total, bool rejectsListed) {
  const std::int64_t refused = total.refusedCopies + total.refusedConflicts + total.refusedOther;
  if (refused == 0) return {};
  const std::int64_t copies = total.refusedCopies, conflicts = total.refusedConflicts;
  return fmt::format(
      "{} {} refused: {} {} (nothing of {} is missing), {} {} from the stored row, {} for other "
      "reasons; {}\n",
      refused, refused == 1 ? "row" : "rows", copies,
      copies == 1 ? "copy of a row already stored" : "copies of rows already stored",
      copies == 1 ? "it" : "theirs", conflicts, conflicts == 1 ? "differs" : "differ",
      total.refusedOther, rejectsListed ? "see the rejects" : "--rejects FILE lists them");
}

}  // namespace wl::cli
