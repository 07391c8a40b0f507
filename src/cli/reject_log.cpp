#include "cli/reject_log.h"

#include "cli/json_line.h"

namespace wl::cli {

std::string FormatRejectLine(const Reject& reject) {
  nlohmann::ordered_json line;
  line["table"] = TextOrNull(reject.table);
  line["vehicle_key"] = reject.vehicleKey;
  if (reject.eventDate) line["event_date"] = *reject.eventDate;
  if (reject.eventNumber) line["event_number"] = *reject.eventNumber;
  line["statement"] = reject.ordinal ? nlohmann::ordered_json(*reject.ordinal)
                                     : nlohmann::ordered_json(reject.statement);
  line["message"] = reject.message;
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
  reject.statement = std::string(failure.statement);
  reject.message = failure.status.ToString();
  log_.Write(reject);
}

}  // namespace wl::cli
