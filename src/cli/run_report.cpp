#include "cli/run_report.h"

#include <fmt/format.h>

#include "cli/json_text.h"

namespace wl::cli {

TableTally RunReport::Total() const {
  TableTally total{"Total"};
  for (const auto& t : tables) {
    total.oldRecords += t.oldRecords;
    total.attempted += t.attempted;
    total.stored += t.stored;
    total.failed += t.failed;
    total.seconds += t.seconds;
    total.notReached += t.notReached;
  }
  return total;
}

namespace {

constexpr const char* kRowFormat = "{:<16}  {:>11}  {:>11}  {:>11}  {:>11}  {:>11}  {:>9}\n";

std::string TextLine(const TableTally& t) {
  return fmt::format(kRowFormat, t.table, t.oldRecords, t.attempted, t.stored, t.failed,
                     t.notReached, fmt::format("{:.3f}", t.seconds));
}

std::string RuleLine() {
  const std::string column(11, '-');
  return fmt::format(kRowFormat, std::string(16, '-'), column, column, column, column, column,
                     std::string(9, '-'));
}

void AppendJsonTally(std::string& out, const TableTally& t) {
  out += "{\"table\":";
  AppendJsonString(out, t.table);
  out += fmt::format(
      ",\"old_records\":{},\"attempted\":{},\"stored\":{},\"failed_statements\":{},"
      "\"not_reached\":{},\"seconds\":{:.3f}}}",
      t.oldRecords, t.attempted, t.stored, t.failed, t.notReached, t.seconds);
}

}  // namespace

std::string FormatTextReport(const RunReport& report) {
  std::string out = fmt::format(kRowFormat, "table", "old records", "attempted", "stored", "failed",
                                "not reached", "seconds");
  out += RuleLine();
  for (const auto& t : report.tables)
    out += TextLine(t);
  out += RuleLine();
  TableTally total = report.Total();
  // The tables are written interleaved, so their own times add up to less than the run.
  total.seconds = report.seconds;
  out += TextLine(total);
  return out;
}

std::string FormatJsonReport(const RunReport& report) {
  std::string out = "{\"source\":";
  AppendJsonString(out, report.sourceDir);
  out += ",\"database\":";
  AppendJsonString(out, report.database);
  out += ",\"encoding\":";
  AppendJsonString(out, report.encoding);
  out += ",\"summary\":";
  AppendJsonString(out, report.summary);
  out += fmt::format(",\"test_only\":{},\"interrupted\":{},\"exit_status\":{},\"error\":",
                     report.testOnly ? "true" : "false", report.interrupted ? "true" : "false",
                     report.exitStatus);
  if (report.error.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, report.error);
  }
  out += ",\"messages\":[";
  for (std::size_t i = 0; i < report.messages.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonString(out, report.messages[i]);
  }
  out += "],\"tables\":[";
  for (std::size_t i = 0; i < report.tables.size(); ++i) {
    if (i > 0) out += ',';
    AppendJsonTally(out, report.tables[i]);
  }
  out += "],\"damaged_files\":[";
  for (std::size_t i = 0; i < report.damagedFiles.size(); ++i) {
    const DamagedFile& d = report.damagedFiles[i];
    if (i > 0) out += ',';
    out += "{\"file\":";
    AppendJsonString(out, d.file);
    out += fmt::format(",\"status\":{},\"operation\":{},", d.status, d.operation);
    out += d.counted ? fmt::format("\"reached\":{},\"not_reached\":{}}}", d.reached, d.notReached)
                     : std::string("\"reached\":null,\"not_reached\":null}");
  }
  out += "],\"total\":";
  TableTally total = report.Total();
  total.seconds = report.seconds;
  AppendJsonTally(out, total);
  out += "}\n";
  return out;
}

}  // namespace wl::cli
