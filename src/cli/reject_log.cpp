#include "cli/reject_log.h"

#include <fmt/format.h>

#include "cli/json_text.h"

namespace wl::cli {

std::string FormatRejectLine(const Reject& reject) {
  std::string out = "{\"table\":";
  if (reject.table.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, reject.table);
  }
  out += ",\"vehicle_key\":";
  AppendJsonString(out, reject.vehicleKey);
  if (reject.eventDate) {
    out += ",\"event_date\":";
    AppendJsonString(out, *reject.eventDate);
  }
  if (reject.eventNumber) {
    out += ",\"event_number\":";
    AppendJsonString(out, *reject.eventNumber);
  }
  out += ",\"statement\":";
  if (reject.ordinal) {
    out += fmt::format("{}", *reject.ordinal);
  } else {
    AppendJsonString(out, reject.statement);
  }
  out += ",\"message\":";
  AppendJsonString(out, reject.message);
  out += "}\n";
  return out;
}

bool RejectLog::Open(const std::string& path, std::string& error) {
  count_ = 0;
  return file_.Open(path, error);
}

void RejectLog::Write(const Reject& reject) {
  if (!file_.IsOpen()) return;
  file_.Write(FormatRejectLine(reject));
  ++count_;
}

bool RejectLog::Close(std::string& error) {
  return file_.Commit(error);
}

}  // namespace wl::cli
