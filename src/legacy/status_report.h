#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/host/host.h"

namespace wl::legacy {

// The record manager's explanation of a status, as the "Database Information" report words
// it; "Not Defined" for a status it has no text for (0 included).
std::string_view StatusExplanation(std::int16_t status);

// The text of the "Database Information" report: status, operation and file number on the
// first line, up to 80 characters of the key text, then the explanation, lines parted by lone
// carriage returns. The key text is bytes: valid UTF-8 is shown as it is (a cut that would
// split a character drops the partial character), anything else is read as Windows-1252.
std::string DbStatusMessage(std::int16_t status, std::int16_t fileNumber, std::int16_t operation,
                            std::string_view keyText);

// Shows a failed record-manager call to the person: lets waiting window events run, sets the
// pointer back to the default arrow, then shows the message in a modal box titled
// "Database Information" with the information icon.
void ReportDbStatus(host::Host& host, std::int16_t status, std::int16_t fileNumber,
                    std::int16_t operation, std::string_view keyText);

}  // namespace wl::legacy
