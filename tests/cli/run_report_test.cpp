#include "cli/run_report.h"

#include <gtest/gtest.h>

#include "cli/json_text.h"
#include "cli/reject_log.h"

namespace wl::cli {
namespace {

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
  r.tables[1].notReached = 4;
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

TEST(RunReportTest, JsonReportCarriesTheSameFiguresAndTheDamage) {
  RunReport r = SampleReport();
  r.tables.resize(1);
  r.tables[0].notReached = 2;
  r.damagedFiles = {{"WL01.TBL", 2, 6, true, 1, 2}, {"WL03.TBL", 2, 9, false}};
  EXPECT_EQ(FormatJsonReport(r),
            "{\"source\":\"/data/old\",\"database\":\"/data/Wrenlog.DB\",\"encoding\":\"CP1252\","
            "\"summary\":\" 1 error was encountered during the conversion process.\","
            "\"test_only\":false,\"interrupted\":false,\"exit_status\":1,\"error\":null,"
            "\"messages\":[],\"tables\":[{\"table\":\"vehicle\","
            "\"old_records\":3,\"attempted\":3,\"stored\":2,\"failed_statements\":1,"
            "\"not_reached\":2,\"seconds\":0.250}],\"damaged_files\":[{\"file\":\"WL01.TBL\","
            "\"status\":2,\"operation\":6,\"reached\":1,\"not_reached\":2},{\"file\":\"WL03.TBL\","
            "\"status\":2,\"operation\":9,\"reached\":null,\"not_reached\":null}],"
            "\"total\":{\"table\":\"Total\",\"old_records\":3,\"attempted\":3,\"stored\":2,"
            "\"failed_statements\":1,\"not_reached\":2,\"seconds\":1.500}}\n");
}

TEST(RunReportTest, JsonReportOfAFailedRunSaysWhyAndHasNoTables) {
  RunReport r;
  r.sourceDir = "/data/old";
  r.exitStatus = 3;
  r.error = "Critical Error: Unable to open database.";
  r.messages = {"Database Information: DBRC:  12 during OPCODE:  0 on FILE NO:  3",
                "Critical Error: Unable to open database."};
  EXPECT_EQ(FormatJsonReport(r),
            "{\"source\":\"/data/old\",\"database\":\"\",\"encoding\":\"\",\"summary\":\"\","
            "\"test_only\":false,\"interrupted\":false,\"exit_status\":3,"
            "\"error\":\"Critical Error: Unable to open database.\",\"messages\":[\"Database "
            "Information: DBRC:  12 during OPCODE:  0 on FILE NO:  3\",\"Critical Error: Unable "
            "to open database.\"],\"tables\":[],\"damaged_files\":[],"
            "\"total\":{\"table\":\"Total\",\"old_records\":0,\"attempted\":0,\"stored\":0,"
            "\"failed_statements\":0,\"not_reached\":0,\"seconds\":0.000}}\n");
}

TEST(JsonTextTest, EscapesWhatJsonRequiresAndRepairsBrokenUtf8) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
      {"a\tb\nc\rd", "\"a\\tb\\nc\\rd\""},
      {std::string("nul\0x", 5), "\"nul\\u0000x\""},
      {"Citro\xC3\xAB"
       "n \xE2\x80\x93 \xF0\x9F\x9A\x97",
       "\"Citro\xC3\xAB"
       "n \xE2\x80\x93 \xF0\x9F\x9A\x97\""},
      {"Citro\xEBn", "\"Citro\xEF\xBF\xBDn\""},  // a Windows-1252 byte, not UTF-8
      {"\xC3", "\"\xEF\xBF\xBD\""},              // cut short at the end
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // a surrogate
  };
  for (const auto& c : cases) {
    std::string out;
    AppendJsonString(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

TEST(RejectLineTest, VehicleLineHasOnlyTheKeyAndAColumnStatementItsOrdinal) {
  Reject vehicle{"vehicle", "Ford F-150 #00007", {}, {}, {}, "Update", "3022: duplicate"};
  EXPECT_EQ(FormatRejectLine(vehicle),
            "{\"table\":\"vehicle\",\"vehicle_key\":\"Ford F-150 #00007\","
            "\"statement\":\"Update\",\"message\":\"3022: duplicate\"}\n");

  Reject part{"parts", "K1",        std::string("03/15/1998"), std::string("0000003"), 7,
              "Value", "3421: type"};
  EXPECT_EQ(FormatRejectLine(part),
            "{\"table\":\"parts\",\"vehicle_key\":\"K1\",\"event_date\":\"03/15/1998\","
            "\"event_number\":\"0000003\",\"statement\":7,\"message\":\"3421: type\"}\n");
}

}  // namespace
}  // namespace wl::cli
