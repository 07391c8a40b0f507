/*
 * Turns each reject into one JSON line in the rejects file. RejectWriter takes failures and
 * unconverted records from the conversion, converts them with review::RejectOf and hands them to
 * RejectLog. RejectLog writes through an OutputFile that Close commits. Once Carry has succeeded,
 * the lines the carried set passes back are written to the file first. After that, a new line is
 * written only when the carried set reports it fresh. The calls go in this order: Open, then
 * Carry, then the writes, then Close.
 */
#include "cli/reject_log.h"

#include "cli/json_line.h"

namespace wl::cli {
namespace {

// ordered_json keeps the pairs in their given order; a repeated name keeps its first position and
// takes the last value.
nlohmann::ordered_json Fields(const std::vector<std::pair<std::string, std::string>>& fields) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const auto& [name, text] : fields)
    json[name] = text;
  return json;
}

}  // namespace

std::string FormatRejectLine(const Reject& reject) {
  nlohmann::ordered_json line;
  line["table"] = TextOrNull(reject.table);
  line["outcome"] = reject.outcome;
  // A non-refused reject with no vehicle key and no record stands for a count of records rather
  // than one record.
  if (reject.outcome != "refused" && reject.vehicleKey.empty() && reject.record.empty()) {
    // A count of records, not one of them.
    if (!reject.file.empty()) line["file"] = reject.file;
    // A missing count is written as 0.
    line["count"] = reject.count.value_or(0);
    if (!reject.file.empty()) {
      // Status and operation are null when unknown, as pages is.
      line["status"] = reject.status ? nlohmann::ordered_json(*reject.status) : nullptr;
      line["operation"] = reject.operation ? nlohmann::ordered_json(*reject.operation) : nullptr;
      // Null where the record manager could not name the damaged pages.
      line["pages"] = reject.pages ? nlohmann::ordered_json(*reject.pages) : nullptr;
    }
    line["reason"] = reject.reason;
    return JsonLine(line);
  }
  line["vehicle_key"] = reject.vehicleKey;
  if (reject.eventDate) line["event_date"] = *reject.eventDate;
  if (reject.eventNumber) line["event_number"] = *reject.eventNumber;
  if (reject.position) line["position"] = *reject.position;
  // A refused reject carries the statement and message; any other outcome carries its reason.
  if (reject.outcome == "refused") {
    line["statement"] = reject.statement;
    if (reject.ordinal) {
      line["ordinal"] = *reject.ordinal;
      // The column is written only alongside an ordinal.
      line["column"] = TextOrNull(reject.column);
    }
    line["message"] = reject.message;
  } else {
    line["reason"] = reject.reason;
  }
  if (reject.sameAsStored) {
    line["same_as_stored"] = *reject.sameAsStored;
    // The differing fields are listed only when the row is known not to match the stored one.
    if (!*reject.sameAsStored) line["differs"] = reject.differs;
  }
  if (!reject.record.empty()) line["record"] = Fields(reject.record);
  if (!reject.event.empty()) line["event"] = Fields(reject.event);
  return JsonLine(line);
}

bool RejectLog::Open(const std::string& path, std::string& error) {
  return file_.Open(path, error);
}

bool RejectLog::Carry(CarriedLines& carried, const std::string& path, std::string& error) {
  if (!carried.Carry(
          path, [this](std::string_view line) { file_.Write(line); }, error))
    return false;
  // This is set only after Carry succeeds, so a failed Carry leaves every later line written
  // unfiltered.
  carried_ = &carried;
  return true;
}

void RejectLog::Write(const Reject& reject) {
  // With no open file, rejects are dropped without formatting.
  if (!file_.IsOpen()) return;
  const std::string line = FormatRejectLine(reject);
  if (carried_ == nullptr || carried_->Fresh(line)) file_.Write(line);
}

bool RejectLog::Close(std::string& error) {
  return file_.Commit(error);
}

void RejectWriter::OnFailure(const conversion::Failure& failure) {
  log_.Write(review::RejectOf(failure));
}

void RejectWriter::OnUnconverted(const conversion::Unconverted& records) {
  log_.Write(review::RejectOf(records));
}

}  // namespace wl::cli
