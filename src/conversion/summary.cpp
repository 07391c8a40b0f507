/*
 * Builds the closing texts of a conversion run. SummaryText writes the error count through
 * DisplayNumber and joins fixed sentences, adding the duplicates sentence only when there were
 * errors. WriteFailureMessage names a failed database write and the stored rows lost with it.
 */
#include "conversion/summary.h"

namespace wl::conversion {

std::string DisplayNumber(std::int32_t number) {
  std::string digits = std::to_string(number);  // "-5" already carries its sign
  // A non-negative number gets a blank where a sign would stand: 12 gives " 12", -5 gives "-5".
  return number < 0 ? digits : " " + digits;
}

std::string SummaryText(std::int32_t errorCount) {
  std::string text = DisplayNumber(errorCount);
  // Only exactly 1 takes the singular; 0 gives " 0 errors were ".
  text += errorCount == 1 ? " error was " : " errors were ";
  text += "encountered during the conversion process.";
  if (errorCount > 0) {
    text += " Duplicate values which would corrupt the database relationships were skipped.";
  }
  text +=
      " Be sure to review your imported data for accuracy. If source data was invalid or "
      "missing, this process will have supplied default values.";
  return text;
}

std::string WriteFailureMessage(const ConversionRun& run) {
  std::string text = "Unable to write output database.\r\r";
  text += run.writeFailure.ToString();
  text += "\r\r";
  text += run.lostRows == 1 ? "1 row stored before was"
                            : std::to_string(run.lostRows) + " rows stored before were";
  text +=
      " lost with it and counted as errors. The conversion stopped; the rows it reports as "
      "stored are in the database.";
  return text;
}

}  // namespace wl::conversion
