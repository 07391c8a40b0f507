#include "cli/reject_log.h"

#include <span>
#include <string_view>

#include "cli/json_line.h"
#include "output/output_connection.h"

namespace wl::cli {
namespace {

nlohmann::ordered_json Fields(const std::vector<std::pair<std::string, std::string>>& fields) {
  nlohmann::ordered_json json = nlohmann::ordered_json::object();
  for (const auto& [name, text] : fields)
    json[name] = text;
  return json;
}

std::vector<std::pair<std::string, std::string>> Fields(
    std::span<const conversion::NamedText> fields) {
  std::vector<std::pair<std::string, std::string>> copied;
  for (const conversion::NamedText& field : fields)
    copied.emplace_back(field.name, field.text);
  return copied;
}

}  // namespace

std::string FormatRejectLine(const Reject& reject) {
  nlohmann::ordered_json line;
  line["table"] = TextOrNull(reject.table);
  line["outcome"] = reject.outcome;
  if (reject.outcome != "refused" && reject.vehicleKey.empty() && reject.record.empty()) {
    // A count of records, not one of them.
    if (!reject.file.empty()) line["file"] = reject.file;
    line["count"] = reject.count.value_or(0);
    if (!reject.file.empty()) {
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
  if (reject.outcome == "refused") {
    line["statement"] = reject.statement;
    if (reject.ordinal) {
      line["ordinal"] = *reject.ordinal;
      line["column"] = TextOrNull(reject.column);
    }
    line["message"] = reject.message;
  } else {
    line["reason"] = reject.reason;
  }
  if (reject.sameAsStored) {
    line["same_as_stored"] = *reject.sameAsStored;
    if (!*reject.sameAsStored) line["differs"] = reject.differs;
  }
  if (!reject.record.empty()) line["record"] = Fields(reject.record);
  if (!reject.event.empty()) line["event"] = Fields(reject.event);
  return JsonLine(line);
}

bool RejectLog::Open(const std::string& path, std::string& error) {
  return file_.Open(path, error);
}

void RejectLog::Write(const Reject& reject) {
  if (!file_.IsOpen()) return;
  file_.Write(FormatRejectLine(reject));
}

bool RejectLog::Close(std::string& error) {
  return file_.Commit(error);
}

void RejectWriter::OnFailure(const conversion::Failure& failure) {
  Reject reject;
  if (failure.table) reject.table = std::string(conversion::TableName(*failure.table));
  reject.vehicleKey = std::string(failure.vehicleKey);
  if (failure.eventDate) reject.eventDate = std::string(*failure.eventDate);
  if (failure.eventNumber) reject.eventNumber = std::string(*failure.eventNumber);
  reject.ordinal = failure.ordinal;
  if (failure.table && failure.ordinal) {
    const std::span<const std::string_view> columns =
        output::WrittenColumns(conversion::TableName(*failure.table));
    if (*failure.ordinal >= 0 && static_cast<std::size_t>(*failure.ordinal) < columns.size())
      reject.column = std::string(columns[static_cast<std::size_t>(*failure.ordinal)]);
  }
  reject.statement = std::string(failure.statement);
  reject.message = failure.status.ToString();
  reject.record = Fields(failure.record);
  reject.event = Fields(failure.event);
  reject.sameAsStored = failure.sameAsStored;
  reject.differs.assign(failure.differs.begin(), failure.differs.end());
  reject.position = failure.position;
  log_.Write(reject);
}

void RejectWriter::OnUnconverted(const conversion::Unconverted& records) {
  Reject reject;
  reject.table = std::string(conversion::TableName(records.table));
  reject.outcome = std::string(records.outcome);
  reject.vehicleKey = std::string(records.vehicleKey);
  if (records.eventDate) reject.eventDate = std::string(*records.eventDate);
  if (records.eventNumber) reject.eventNumber = std::string(*records.eventNumber);
  reject.record = Fields(records.record);
  reject.position = records.position;
  if (records.record.empty()) reject.count = records.count;
  reject.reason = std::string(records.reason);
  reject.file = std::string(records.file);
  reject.status = records.status;
  reject.operation = records.operation;
  if (records.pagesKnown) reject.pages.emplace(records.pages.begin(), records.pages.end());
  log_.Write(reject);
}

}  // namespace wl::cli
