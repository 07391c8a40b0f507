#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "conversion/conversion_run.h"

namespace wl::conversion {

// The closing message of a run: the error count as the number-to-text conversion writes it
// for display (" 0", " 12"), " error was " or " errors were ", "encountered during the
// conversion process.", the sentence on skipped duplicates when there were errors, and the
// sentence asking to review the data.
std::string SummaryText(std::int32_t errorCount);

// The box on a run that could no longer write the database (run.writeFailure set): what
// failed, and how many rows stored before were lost with it. Shown with kWriteFailureTitle
// and the critical icon, before the summary.
std::string WriteFailureMessage(const ConversionRun& run);
inline constexpr std::string_view kWriteFailureTitle = "Critical Error";

// A number as the display conversion writes it: a blank for the sign of a non-negative
// number, else a minus sign; then the digits.
std::string DisplayNumber(std::int32_t number);

}  // namespace wl::conversion
