#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wl::legacy {

// Where the old files' failures go: the front end that started the step shows them (the
// window in modal boxes, the command line on stderr). Called at the moment of the failure,
// before the operation answers.
class FileSetReports {
 public:
  virtual ~FileSetReports() = default;
  // A failed record-manager call, in the words of the "Database Information" report
  // (DbStatusMessage), composed from the call as it was made.
  virtual void OnDbStatus(std::string_view message) = 0;
  // The record manager could not be stopped.
  virtual void OnCloseFailed() = 0;
};

// The record manager's explanation of a status, as the "Database Information" report words
// it; "Not Defined" for a status it has no text for (0 included).
std::string_view StatusExplanation(std::int16_t status);

// The text of the "Database Information" report: status, operation and file number on the
// first line, up to 80 characters of the key text, then the explanation, lines parted by lone
// carriage returns. The key text is bytes: valid UTF-8 is shown as it is (a cut that would
// split a character drops the partial character), anything else is read as Windows-1252.
std::string DbStatusMessage(std::int16_t status, std::int16_t fileNumber, std::int16_t operation,
                            std::string_view keyText);

// Reports a failed record-manager call: composes its "Database Information" text and hands it
// to `reports`, which shows it (the window: lets waiting window events run, sets the pointer
// back to the default arrow, then shows it in a modal box with the information icon).
void ReportDbStatus(FileSetReports& reports, std::int16_t status, std::int16_t fileNumber,
                    std::int16_t operation, std::string_view keyText);

}  // namespace wl::legacy
