/*
 * Checks how a run's figures are written out: FormatTextReport's fixed-width table,
 * FormatJsonReport's single JSON line, RefusedRowsText's sentence about refused rows and
 * FormatRejectLine's line for each refused or lost record. Most tests start from SampleReport,
 * change a few fields and compare the whole output, so column widths, wording and JSON key order
 * are all pinned down. JSON output goes through ParseLine, which also insists the text is exactly
 * one line ending in a newline. It is then compared with ordered_json values, whose keys must come
 * in the same order. Tally builds the expected object for one table or for the total in the order
 * the report writes its keys.
 */
#include "cli/run_report.h"

#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>

#include "cli/reject_log.h"
#include "cli_test_support.h"

namespace wl::cli {
namespace {

using testing::Lines;

// Four tables whose tallies read, in brace order, name, old records, attempted, stored, failed and
// seconds, as the text report's columns show; not reached and the refused counts stay zero. The
// run's own seconds (1.5) differ from the tables' sum (1.375), which lets the tests tell which one
// the total uses.
RunReport SampleReport() {
  RunReport r;
  r.sourceDir = "/data/old";
  r.database = "/data/Wrenlog.DB";
  r.encoding = "CP1252";
  r.summary = " 1 error was encountered during the conversion process.";
  r.exitStatus = 1;
  r.seconds = 1.5;
  r.tables = {{"vehicle", 3, 3, 2, 1, 0.25},
              {"maintenance", 150, 150, 150, 0, 0.5},
              {"parts", 450, 450, 450, 0, 0.5},
              {"images", 75, 70, 70, 0, 0.125}};
  return r;
}

TEST(RunReportTest, TextReportHasAHeaderALinePerTableAndATotal) {
  RunReport r = SampleReport();
  // Only maintenance gets rows not reached, so the 4 shows in its row and again in the total.
  r.tables[1].notReached = 4;
  // The Total line sums each count column (old records 3+150+450+75 = 678, stored 2+150+450+70 =
  // 672), but its seconds are the run's 1.5, not the tables' 1.375; counts are right-aligned in 11
  // characters and seconds are printed with three decimals.
  EXPECT_EQ(
      FormatTextReport(r),
      "table             old records    attempted       stored       failed  not reached    "
      "seconds\n"
      "----------------  -----------  -----------  -----------  -----------  -----------  "
      "---------\n"
      "vehicle                     3            3            2            1            0      "
      "0.250\n"
      "maintenance               150          150          150            0            4      "
      "0.500\n"
      "parts                     450          450          450            0            0      "
      "0.500\n"
      "images                     75           70           70            0            0      "
      "0.125\n"
      "----------------  -----------  -----------  -----------  -----------  -----------  "
      "---------\n"
      "Total                     678          673          672            1            4      "
      "1.500\n");
}

TEST(RunReportTest, RefusedRowsAreSaidInWordsOnlyWhenThereAreAny) {
  struct Case {
    std::array<std::int64_t, 3> refused;  // copies, conflicts, other
    bool rejectsListed;
    const char* text;
  };
  // No refusals give an empty string rather than a line of zeros. The other cases show that the
  // lead figure is the sum of the three counts, that a count of one takes the singular (row, copy,
  // differs), and that rejectsListed picks the closing words: the rejects file when one is
  // written, the option otherwise.
  const Case cases[] = {
      {{0, 0, 0}, true, ""},
      {{372, 18, 0},
       true,
       "390 rows refused: 372 copies of rows already stored (nothing of theirs is missing), 18 "
       "differ from the stored row, 0 for other reasons; see the rejects\n"},
      {{1, 0, 0},
       false,
       "1 row refused: 1 copy of a row already stored (nothing of it is missing), 0 differ from "
       "the stored row, 0 for other reasons; --rejects FILE lists them\n"},
      {{0, 1, 2},
       false,
       "3 rows refused: 0 copies of rows already stored (nothing of theirs is missing), 1 "
       "differs from the stored row, 2 for other reasons; --rejects FILE lists them\n"},
  };
  for (const Case& c : cases) {
    // The tally's first member is its name; only the three refused counts matter to
    // RefusedRowsText here.
    TableTally total{"Total"};
    total.refusedCopies = c.refused[0];
    total.refusedConflicts = c.refused[1];
    total.refusedOther = c.refused[2];
    EXPECT_EQ(RefusedRowsText(total, c.rejectsListed), c.text);
  }
  // The total adds up the tables'.
  RunReport r = SampleReport();
  // Total() sums each refused count over the tables: copies 2 + 3 = 5, and other is 1, from images
  // alone.
  r.tables[0].refusedCopies = 2;
  r.tables[2].refusedCopies = 3;
  r.tables[3].refusedOther = 1;
  EXPECT_EQ(r.Total().refusedCopies, 5);
  EXPECT_EQ(r.Total().refusedOther, 1);
}

// The value of one line of JSON, or a discarded value when the text is not one line that
// parses.
nlohmann::ordered_json ParseLine(const std::string& text) {
  // Empty text, text without a final newline, or text with an earlier newline all come back
  // discarded, as does JSON that does not parse, since parse is called with exceptions off.
  if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1)
    return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
  return nlohmann::ordered_json::parse(text, nullptr, false);
}

// Refused rows nest as copies, conflicts and other, and default to three zeros.
nlohmann::ordered_json Tally(const char* table, int oldRecords, int attempted, int stored,
                             int failed, int notReached, double seconds,
                             std::array<int, 3> refused = {}) {
  return {
      {"table", table},
      {"old_records", oldRecords},
      {"attempted", attempted},
      {"stored", stored},
      {"failed_statements", failed},
      {"refused_rows", {{"copies", refused[0]}, {"conflicts", refused[1]}, {"other", refused[2]}}},
      {"not_reached", notReached},
      {"seconds", seconds}};
}

// The objects compare key by key in order, so these also fix the order of the keys.
TEST(RunReportTest, JsonReportCarriesTheSameFiguresAndTheDamage) {
  RunReport r = SampleReport();
  // Keeping only vehicle makes the total equal that table's figures, except seconds, which come
  // from the run (1.5).
  r.tables.resize(1);
  r.tables[0].notReached = 2;
  r.tables[0].seconds = 0.2504;  // kept to the millisecond
  r.tables[0].refusedConflicts = 1;
  // The first damaged file gives reached and not reached (1 and 2); the second leaves them out,
  // and the JSON writes them as null rather than dropping the keys.
  r.damagedFiles = {{"WL01.TBL", 2, 6, true, 1, 2}, {"WL03.TBL", 2, 9, false}};
  // Fields the sample never sets keep their defaults: test_only, dry_run and interrupted false,
  // error null and messages an empty array.
  const nlohmann::ordered_json expected = {
      {"source", "/data/old"},
      {"database", "/data/Wrenlog.DB"},
      {"encoding", "CP1252"},
      {"summary", " 1 error was encountered during the conversion process."},
      {"test_only", false},
      {"dry_run", false},
      {"interrupted", false},
      {"exit_status", 1},
      {"error", nullptr},
      {"messages", nlohmann::ordered_json::array()},
      {"tables", {Tally("vehicle", 3, 3, 2, 1, 2, 0.25, {0, 1, 0})}},
      {"damaged_files",
       {{{"file", "WL01.TBL"}, {"status", 2}, {"operation", 6}, {"reached", 1}, {"not_reached", 2}},
        {{"file", "WL03.TBL"},
         {"status", 2},
         {"operation", 9},
         {"reached", nullptr},
         {"not_reached", nullptr}}}},
      {"total", Tally("Total", 3, 3, 2, 1, 2, 1.5, {0, 1, 0})}};
  const std::string text = FormatJsonReport(r);
  EXPECT_EQ(ParseLine(text), expected) << text;
}

// A report holding only the source, an exit status, an error and its messages: strings left unset
// come out empty, tables and damaged_files are empty arrays, and the total is all zero.
TEST(RunReportTest, JsonReportOfAFailedRunSaysWhyAndHasNoTables) {
  RunReport r;
  r.sourceDir = "/data/old";
  r.exitStatus = 3;
  r.error = "Critical Error: Unable to open database.";
  r.messages = {"Database Information: DBRC:  12 during OPCODE:  0 on FILE NO:  3",
                "Critical Error: Unable to open database."};
  const nlohmann::ordered_json expected = {
      {"source", "/data/old"},
      {"database", ""},
      {"encoding", ""},
      {"summary", ""},
      {"test_only", false},
      {"dry_run", false},
      {"interrupted", false},
      {"exit_status", 3},
      {"error", "Critical Error: Unable to open database."},
      {"messages",
       {"Database Information: DBRC:  12 during OPCODE:  0 on FILE NO:  3",
        "Critical Error: Unable to open database."}},
      {"tables", nlohmann::ordered_json::array()},
      {"damaged_files", nlohmann::ordered_json::array()},
      {"total", Tally("Total", 0, 0, 0, 0, 0, 0.0)}};
  const std::string text = FormatJsonReport(r);
  EXPECT_EQ(ParseLine(text), expected) << text;
}

// Old texts may carry any byte: the line still parses, with what is not UTF-8 replaced.
TEST(RunReportTest, SuppliedValuesGetATableOfTheirOwnAndCountsByTableAndColumn) {
  RunReport r = SampleReport();
  const std::string plain = FormatTextReport(r);
  // Without supplied values the JSON has no changes key at all, and the text report ends with the
  // main table, kept in plain to compare against.
  EXPECT_EQ(FormatJsonReport(r).find("\"changes\""), std::string::npos) << "not asked for";
  r.supplied = {{"vehicle", "SALE_DATE", "date", 2},
                {"maintenance", "EVENT_NUMBER", "event-number", 1},
                {"parts", "UNIT_PRICE", "number", 3}};
  // Supplied values add a blank line and a second table after the first, in the order given, with
  // a total of 2 + 1 + 3 = 6.
  EXPECT_EQ(FormatTextReport(r),
            plain +
                "\n"
                "values supplied by the rules\n"
                "table             column                    rule                count\n"
                "----------------  ------------------------  ------------  -----------\n"
                "vehicle           SALE_DATE                 date                    2\n"
                "maintenance       EVENT_NUMBER              event-number            1\n"
                "parts             UNIT_PRICE                number                  3\n"
                "----------------  ------------------------  ------------  -----------\n"
                "Total                                                               6\n");
  // In JSON the counts nest by table, then by column, and drop the rule; images, a table of the
  // report with nothing supplied, still appears as an empty object.
  const nlohmann::ordered_json expected = {{"vehicle", {{"SALE_DATE", 2}}},
                                           {"maintenance", {{"EVENT_NUMBER", 1}}},
                                           {"parts", {{"UNIT_PRICE", 3}}},
                                           {"images", nlohmann::ordered_json::object()}};
  EXPECT_EQ(ParseLine(FormatJsonReport(r))["changes"], expected);
}

TEST(JsonLineTest, EscapesWhatJsonRequiresAndRepairsBrokenUtf8) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"say \"hi\"\\", "say \"hi\"\\"},
      {"a\tb\nc\rd", "a\tb\nc\rd"},
      {std::string("nul\0x\x7F", 6), std::string("nul\0x\x7F", 6)},
      {"Citro\xC3\xAB"
       "n \xE2\x80\x93 \xF0\x9F\x9A\x97",
       "Citro\xC3\xAB"
       "n \xE2\x80\x93 \xF0\x9F\x9A\x97"},
      {"Citro\xEBn", "Citro\xEF\xBF\xBDn"},                      // a Windows-1252 byte, not UTF-8
      {"\xC3", "\xEF\xBF\xBD"},                                  // cut short at the end
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
  };
  // Each case goes in as both the vehicle key and the message, so both must come back as the
  // expected text after a JSON round trip. Quotes, backslashes, control characters, NUL and DEL
  // survive unchanged, and valid multibyte UTF-8 passes through. A byte that is not part of a
  // valid sequence becomes one U+FFFD, so the three bytes of the surrogate give three.
  for (const auto& c : cases) {
    // The braced fields run table, vehicle key, event date, event number, ordinal, statement and
    // message; the empty optionals leave their keys out.
    const Reject reject{"vehicle", c.in, {}, {}, {}, "Update", c.in};
    const std::string text = FormatRejectLine(reject);
    const nlohmann::ordered_json line = ParseLine(text);
    ASSERT_FALSE(line.is_discarded()) << text;
    EXPECT_EQ(line["vehicle_key"], c.out) << text;
    EXPECT_EQ(line["message"], c.out) << text;
  }
}

TEST(RejectLineTest, StatementIsAlwaysATextAndAColumnStepNamesItsColumn) {
  // A refusal with no event date, number, ordinal, position, column or record writes only table,
  // outcome, vehicle key, statement and message.
  Reject vehicle{"vehicle", "Ford F-150 #00007", {}, {}, {}, "Update", "3022: duplicate"};
  const nlohmann::ordered_json expectedVehicle = {{"table", "vehicle"},
                                                  {"outcome", "refused"},
                                                  {"vehicle_key", "Ford F-150 #00007"},
                                                  {"statement", "Update"},
                                                  {"message", "3022: duplicate"}};
  EXPECT_EQ(ParseLine(FormatRejectLine(vehicle)), expectedVehicle);

  // Every optional is set here, and a column name follows the message. The expected line puts
  // position after the event fields and ordinal and column between statement and message. It keeps
  // the record and event objects in the order they were filled, spaces in field names included.
  Reject part{
      "parts",      "K1",       std::string("03/15/1998"), std::string("0000003"), 7, "Value",
      "3421: type", "MONTH_KEY"};
  part.record = {{"VehicleKey", "K1"}, {"EventDate", "03/15/1998"}, {"field 2", "x"}};
  part.event = {{"VehicleKey", "K1"}, {"EventDate", "03/15/1998"}, {"EventNumber", "0000003"}};
  part.position = 4096;
  const nlohmann::ordered_json expectedPart = {
      {"table", "parts"},
      {"outcome", "refused"},
      {"vehicle_key", "K1"},
      {"event_date", "03/15/1998"},
      {"event_number", "0000003"},
      {"position", 4096},
      {"statement", "Value"},
      {"ordinal", 7},
      {"column", "MONTH_KEY"},
      {"message", "3421: type"},
      {"record", {{"VehicleKey", "K1"}, {"EventDate", "03/15/1998"}, {"field 2", "x"}}},
      {"event", {{"VehicleKey", "K1"}, {"EventDate", "03/15/1998"}, {"EventNumber", "0000003"}}}};
  EXPECT_EQ(ParseLine(FormatRejectLine(part)), expectedPart);

  // A duplicate compared with the stored row says whether it is a copy, and if not, where it
  // differs; other refusals say neither.
  Reject copy = vehicle;
  // same_as_stored is written whenever sameAsStored is set, true or false, and differs only when
  // it holds names; the vehicle line above, with neither set, has neither key.
  copy.sameAsStored = true;
  nlohmann::ordered_json expectedCopy = expectedVehicle;
  expectedCopy["same_as_stored"] = true;
  EXPECT_EQ(ParseLine(FormatRejectLine(copy)), expectedCopy);
  Reject conflict = vehicle;
  conflict.sameAsStored = false;
  conflict.differs = {"COLOR", "DOORS"};
  nlohmann::ordered_json expectedConflict = expectedVehicle;
  expectedConflict["same_as_stored"] = false;
  expectedConflict["differs"] = {"COLOR", "DOORS"};
  EXPECT_EQ(ParseLine(FormatRejectLine(conflict)), expectedConflict);

  // A statement of the run as a whole has no table.
  Reject commit{"", "", {}, {}, {}, "Commit", "3026: full"};
  // An empty table name is written as null, not as an empty string.
  EXPECT_EQ(ParseLine(FormatRejectLine(commit))["table"], nullptr);
}

TEST(RejectLineTest, RecordsThatBecameNoRowSayWhyInsteadOfAStatement) {
  // An empty string as the event number is a value and is written as "", while {} leaves the key
  // out; the empty statement and message leave their keys out too, with the reason in their place.
  Reject picture{"images", "K1", std::string("04/08/1999"), std::string(""), {}, "", ""};
  picture.outcome = "unmatched";
  picture.position = 10178;
  picture.reason =
      "its event number is blank; that vehicle's event of 04/08/1999 was numbered 0000030";
  picture.record = {{"VehicleKey", "K1"}, {"FILE_NAME", "P1.JPG"}};
  const nlohmann::ordered_json expectedPicture = {
      {"table", "images"},        {"outcome", "unmatched"},
      {"vehicle_key", "K1"},      {"event_date", "04/08/1999"},
      {"event_number", ""},       {"position", 10178},
      {"reason", picture.reason}, {"record", {{"VehicleKey", "K1"}, {"FILE_NAME", "P1.JPG"}}}};
  EXPECT_EQ(ParseLine(FormatRejectLine(picture)), expectedPicture);

  // A not_reached line carries the file, the status and operation from the damage, and a count of
  // records; pages, never set, is written as null.
  Reject lost{"parts", "", {}, {}, {}, "", ""};
  lost.outcome = "not_reached";
  lost.count = 32;
  lost.file = "WL03.TBL";
  lost.status = 2;
  lost.operation = 6;
  lost.reason = "lost";
  const nlohmann::ordered_json expectedLost = {
      {"table", "parts"}, {"outcome", "not_reached"}, {"file", "WL03.TBL"}, {"count", 32},
      {"status", 2},      {"operation", 6},           {"pages", nullptr},   {"reason", "lost"}};
  EXPECT_EQ(ParseLine(FormatRejectLine(lost)), expectedLost);

  Reject stopped{"maintenance", "", {}, {}, {}, "", ""};
  stopped.outcome = "not_converted";
  stopped.count = 7;
  stopped.reason = "stopped";
  // A not_converted line has only table, outcome, count and reason.
  const nlohmann::ordered_json expectedStopped = {
      {"table", "maintenance"}, {"outcome", "not_converted"}, {"count", 7}, {"reason", "stopped"}};
  EXPECT_EQ(ParseLine(FormatRejectLine(stopped)), expectedStopped);
}

TEST(RunReportTest, AccountColumnsStandBeforeTheRowsAndALineSaysWhetherAllWasStored) {
  RunReport r = SampleReport();
  // An account holding only stored, equal to the old records, means nothing was lost, and the text
  // report closes with a line saying so.
  for (TableTally& t : r.tables)
    t.account = RecordOutcomes{t.oldRecords};
  EXPECT_EQ(Lines(FormatTextReport(r)).back(), "Every old record was stored.");
  // RecordOutcomes takes stored, refused, unmatched and not reached in that order, as the JSON
  // below shows: vehicle stores 2 of 3 with 1 refused, and images stores 70 of 75 with 4 unmatched
  // and 1 not reached.
  r.tables[0].account = RecordOutcomes{2, 1};
  r.tables[3].account = RecordOutcomes{70, 0, 4, 1};
  const std::vector<std::string> lines = Lines(FormatTextReport(r));
  // Ten lines: a header grouping the old-record and row columns, the column names, dashes, four
  // tables, dashes, the total and the closing sentence; images is at index 6.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_NE(lines[0].find("- old records -"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("- rows -"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[1],
            "table             old records       stored      refused    unmatched  not reached  "
            "not converted    attempted       stored       failed    seconds");
  EXPECT_EQ(lines[6],
            "images                     75           70            0            4            1  "
            "            0           70           70            0      0.125");
  // The closing sentence uses the totals and names only nonzero outcomes (1 refused, 4 unmatched,
  // 1 not reached); not converted, at 0, is left out.
  EXPECT_EQ(lines[9],
            "Not every old record was stored: 1 refused, 4 unmatched, 1 not reached (the rejects "
            "file lists them).");

  const nlohmann::ordered_json json = nlohmann::ordered_json::parse(FormatJsonReport(r));
  const nlohmann::ordered_json expected = {
      {"stored", 70}, {"refused", 0}, {"unmatched", 4}, {"not_reached", 1}, {"not_converted", 0}};
  // The account lists stored, refused, unmatched, not reached and not converted in that order; the
  // total's account sums the tables', so its unmatched is the 4 from images.
  EXPECT_EQ(json["tables"][3]["account"], expected);
  EXPECT_EQ(json["total"]["account"]["unmatched"], 4);
}

}  // namespace
}  // namespace wl::cli
