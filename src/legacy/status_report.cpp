/*
 * Turns a failed record-manager status into the "Database Information" text and hands it to a
 * FileSetReports. A table sorted by status maps each number to the record manager's explanation
 * and is searched by binary search. DbStatusMessage builds the text from the three numbers, a cut
 * of the key text and that explanation. ReportDbStatus composes the whole text before passing it
 * on.
 */
#include "legacy/status_report.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "legacy/display_text.h"

namespace wl::legacy {
namespace {

// The texts are the record manager's own, misspellings and all; people search for them.
constexpr std::array<std::pair<std::int16_t, std::string_view>, 89> kExplanations = {{
    {-1, "Database Call Not Made - Default Status Flag Trapped"},
    {1, "Invalid Operation Attempted"},
    {2, "Critical File I/O Error"},
    {3, "File Not Open"},
    {4, "Key Value Was Not Found"},
    {5, "Record Already Exists"},
    {6, "Invalid Key Number"},
    {7, "Key Number Has Changed"},
    {8, "Invalid Database Positioning"},
    {9, "End Of File"},
    {10, "The Key is Non-Modifiable"},
    {11, "Invalid File Name"},
    {12, "Database File Not Found"},
    {13, "Extended File Error"},
    {14, "Pre-Image Open Error"},
    {15, "Pre-Image I/O Error"},
    {16, "Expansion Error"},
    {17, "Close Error"},
    {18, "Disk Full"},
    {19, "Unrecoverable Error"},
    {20, "Record Manager Inactive"},
    {21, "Key Buffer Too Short"},
    {22, "Data Buffer Length Error"},
    {23, "Postion Block Length Error"},
    {24, "Page Size Error"},
    {25, "I/O Creation Error"},
    {26, "Number of Keys Error"},
    {27, "Invalid Key Position"},
    {28, "Invalid Record Length"},
    {29, "Invalid Key Length"},
    {30, "Not A Valid Database File"},
    {31, "File Already Extended"},
    {32, "Extend I/O Error"},
    {33, "Invalid Extend Error"},
    {34, "Invalid Extension Name"},
    {35, "Directory Error"},
    {36, "Transaction Error"},
    {37, "Transaction Is Active"},
    {38, "Transaction Control File"},
    {39, "End/Abort Transaction Error"},
    {40, "Transaction Maximum Files"},
    {41, "Operation Not Allowed"},
    {42, "Incomplete Accelerated Access"},
    {43, "Invalid Record Address"},
    {44, "Null Key Path"},
    {45, "Inconsistent Key Path"},
    {46, "File Access Denied"},
    {47, "Exceeded Open Files Maximum"},
    {48, "Invalid Alternate Sequence Definition"},
    {49, "Invalid Key Type"},
    {50, "Owner Already Set"},
    {51, "Invalid Owner"},
    {52, "Writing Cache"},
    {53, "Invalid Interface"},
    {54, "Variable Length Record Damage"},
    {55, "Auto-increment Key Error"},
    {56, "Suplimental Index Damage"},
    {57, "Expanded Memory Error"},
    {58, "Compression Buffer To Short"},
    {59, "Specified File Not Found"},
    {60, "Reject Count Reached"},
    {61, "Work Space Too Small"},
    {62, "Incorrect Data Buffer Structure"},
    {63, "Invalid Extented Insert Buffer"},
    {64, "Filter Limit Reached"},
    {65, "Incorrect Field Offset"},
    {74, "Automatic Transaction Abort"},
    {78, "Deadlock Detected"},
    {80, "Record Change Conflict"},
    {81, "Lock Error"},
    {82, "Lost Position"},
    {83, "Read Outside of Transaction"},
    {84, "Record Locked"},
    {85, "File Locked"},
    {86, "File Table Full"},
    {87, "Handle Table Full"},
    {88, "Incompatible Mode"},
    {89, "Error 89 Not Defined"},
    {90, "Redirected Device Table Full"},
    {91, "Server Error"},
    {92, "Transaction table Full"},
    {93, "Incompatible Lock Type"},
    {94, "Invalid Priviledges"},
    {95, "Session No Longer Valid"},
    {96, "Communication Environment Error"},
    {97, "Data Message Too Small"},
    {98, "Internal Transaction Error"},
    {104, "Locale Not Found"},
    {105, "Cannot Create With VAT"},
}};

// Checked at compile time: each status must be strictly greater than the one before. The
// lower_bound in StatusExplanation depends on this order, and the check also rules out a status
// listed twice.
constexpr bool IsSortedByStatus() {
  for (std::size_t i = 1; i < kExplanations.size(); ++i) {
    if (kExplanations[i - 1].first >= kExplanations[i].first) return false;
  }
  return true;
}
static_assert(IsSortedByStatus());

// The number as the old reports printed it: a blank where a minus sign would stand.
std::string SignedNumber(std::int16_t value) {
  // The space flag puts a blank before a non-negative number: 9 becomes " 9", while -1 stays "-1".
  return fmt::format("{: d}", value);
}

// The most key text the report shows. DisplayPrefix makes the cut.
constexpr std::size_t kShownKeyLength = 80;

}  // namespace

std::string_view StatusExplanation(std::int16_t status) {
  // lower_bound finds the first entry whose status is not below the one asked for. For 66, which
  // the table lacks, it lands on 74.
  const auto it =
      std::lower_bound(kExplanations.begin(), kExplanations.end(), status,
                       [](const auto& entry, std::int16_t s) { return entry.first < s; });
  // A status above 105 runs off the end, and a missing one such as 66 lands on a different status.
  // Both fall through to "Not Defined".
  if (it != kExplanations.end() && it->first == status) return it->second;
  return "Not Defined";
}

std::string DbStatusMessage(std::int16_t status, std::int16_t fileNumber, std::int16_t operation,
                            std::string_view keyText) {
  // Status 12, operation 0 and file 1 give "DBRC:  12 during OPCODE:  0 on FILE NO:  1", with two
  // spaces after each colon because SignedNumber adds its own blank.
  std::string message = "DBRC: " + SignedNumber(status);
  message += " during OPCODE: " + SignedNumber(operation);
  message += " on FILE NO: " + SignedNumber(fileNumber);
  // Lines are parted by lone carriage returns. The double one before EXPLANATION leaves an empty
  // line between the key and the explanation.
  message += "\rKEYVAL: ";
  message += DisplayPrefix(keyText, kShownKeyLength);
  message += "\r\rEXPLANATION: ";
  message += StatusExplanation(status);
  return message;
}

void ReportDbStatus(FileSetReports& reports, std::int16_t status, std::int16_t fileNumber,
                    std::int16_t operation, std::string_view keyText) {
  // Composed before the front end sees it: the key text may view a buffer that a handler run
  // by the window's yield changes, and the report is about the call as it was made.
  const std::string message = DbStatusMessage(status, fileNumber, operation, keyText);
  reports.OnDbStatus(message);
}

}  // namespace wl::legacy
