#include "conversion/summary.h"

namespace wl::conversion {

std::string DisplayNumber(std::int32_t number) {
  std::string digits = std::to_string(number);  // "-5" already carries its sign
  return number < 0 ? digits : " " + digits;
}

std::string SummaryText(std::int32_t errorCount) {
  std::string text = DisplayNumber(errorCount);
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

}  // namespace wl::conversion
