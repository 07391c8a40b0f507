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
  line["vehicle_key"] = reject.vehicleKey;
  if (reject.eventDate) line["event_date"] = *reject.eventDate;
  if (reject.eventNumber) line["event_number"] = *reject.eventNumber;
  line["statement"] = reject.statement;
  if (reject.ordinal) {
    line["ordinal"] = *reject.ordinal;
    line["column"] = TextOrNull(reject.column);
  }
  line["message"] = reject.message;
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
  log_.Write(reject);
}

}  // namespace wl::cli
