/*
 * Checks GenerateSampleSet and WriteSampleSet, which build the four old files of a fleet from
 * options read here as a vehicle count, a seed and whether to add awkward data. The tests cover
 * repeatability by seed, fixed record lengths and ratios, and the awkward cases the edge-case set
 * must hold. They also read the written files back through the legacy record manager and run a
 * full conversion of a plain set, then query its tables for rows that read wrong. Key and Contains
 * read fixed-width fields straight out of the raw records by byte offset.
 */
#include "sample_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>

#include "cli/convert_command.h"
#include "cli_test_support.h"
#include "forms/host_presentation.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "platform/host/recording_host.h"

namespace wl::sample {
namespace {

using cli::testing::ReadFile;
using cli::testing::RowCount;
using cli::testing::TempDir;

// Returns the 24-byte vehicle key at offset as a view into record, so the record must outlive it;
// vehicle records hold the key at 52, maintenance records at 0.
std::string_view Key(const std::string& record, std::size_t offset) {
  return std::string_view(record).substr(offset, 24);
}

// True when any record holds text at offset, padded with blanks to width; an empty text thus
// matches a field of all blanks, and "$1,250" in a width of 8 matches "$1,250  ".
bool Contains(const std::vector<std::string>& records, std::size_t offset, std::size_t width,
              std::string_view text) {
  return std::any_of(records.begin(), records.end(), [&](const std::string& r) {
    return r.compare(offset, width, std::string(text) + std::string(width - text.size(), ' ')) == 0;
  });
}

TEST(SampleSetTest, SameSeedGivesTheSameFilesAndAnotherSeedOthers) {
  const SampleSet a = GenerateSampleSet({8, 42, true});
  const SampleSet b = GenerateSampleSet({8, 42, true});
  const SampleSet c = GenerateSampleSet({8, 43, true});
  EXPECT_EQ(a.vehicles, b.vehicles);
  EXPECT_EQ(a.maintenance, b.maintenance);
  EXPECT_EQ(a.parts, b.parts);
  EXPECT_EQ(a.images, b.images);
  // Another seed need only change the maintenance records for this check to pass.
  EXPECT_NE(a.maintenance, c.maintenance);

  TempDir first, second;
  ASSERT_TRUE(WriteSampleSet(first.Path().string(), a).ok);
  ASSERT_TRUE(WriteSampleSet(second.Path().string(), b).ok);
  // Written out, equal sets give byte-for-byte equal files, and none of the four is empty.
  for (const char* name : {"WL01.TBL", "WL02.TBL", "WL03.TBL", "WL04.TBL"}) {
    const std::string bytes = ReadFile(first / name);
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(bytes, ReadFile(second / name)) << name;
  }
}

TEST(SampleSetTest, RecordsHaveTheirLengthsAndBelongToTheirVehicles) {
  const SampleSet set = GenerateSampleSet({200, 7, false});
  ASSERT_EQ(set.vehicles.size(), 200u);
  std::set<std::string_view> vehicleKeys;
  for (const auto& v : set.vehicles) {
    // Each kind of record has one fixed length: 2069 bytes for a vehicle, 395 for an event, 158
    // for a part and 102 for a picture.
    ASSERT_EQ(v.size(), 2069u);
    vehicleKeys.insert(Key(v, 52));
  }
  EXPECT_EQ(vehicleKeys.size(), 200u) << "a plain set has no duplicate vehicles";
  for (const auto& m : set.maintenance) {
    ASSERT_EQ(m.size(), 395u);
    // Each event's key at offset 0 must be one of the vehicles' keys, and its 16-byte event number
    // at 106 must not be blank.
    EXPECT_TRUE(vehicleKeys.count(Key(m, 0)));
    EXPECT_NE(m.substr(106, 16), std::string(16, ' ')) << "a plain set numbers every event";
  }
  for (const auto& p : set.parts)
    ASSERT_EQ(p.size(), 158u);
  for (const auto& i : set.images)
    ASSERT_EQ(i.size(), 102u);

  // About 50 events per vehicle, 3 parts and half a picture per event.
  const double events = static_cast<double>(set.maintenance.size());
  // These are tolerances around averages: with 200 vehicles, about 10,000 events give 50 per
  // vehicle, about 30,000 parts give 3 per event, and about 5,000 pictures give 0.5.
  EXPECT_NEAR(events / 200, 50, 3);
  EXPECT_NEAR(static_cast<double>(set.parts.size()) / events, 3, 0.2);
  EXPECT_NEAR(static_cast<double>(set.images.size()) / events, 0.5, 0.05);
}

TEST(SampleSetTest, EdgeCasesHoldEveryAwkwardKindOfOldData) {
  const SampleSet set = GenerateSampleSet({10, 1, true});
  const SampleSet plain = GenerateSampleSet({10, 1, false});

  // Event record fields used here: the date at 24 (10 bytes), the event number at 106 (16 bytes)
  // and the cost at 132 (8 bytes).
  EXPECT_TRUE(Contains(set.maintenance, 106, 16, "")) << "blank event number";
  EXPECT_TRUE(Contains(set.maintenance, 24, 10, "13/45/1998")) << "invalid date";
  EXPECT_TRUE(Contains(set.maintenance, 24, 10, "")) << "blank date";
  EXPECT_TRUE(Contains(set.maintenance, 132, 8, "$1,250")) << "comma and currency sign";

  // Duplicate vehicles: the same record twice.
  std::set<std::string> distinct(set.vehicles.begin(), set.vehicles.end());
  EXPECT_LT(distinct.size(), set.vehicles.size());

  // Keys that differ only in letter case, or by a leading blank or NUL padding.
  std::set<std::string> keys, folded;
  for (const auto& v : set.vehicles) {
    std::string key(Key(v, 52));
    keys.insert(key);
    // Folding to upper case merges keys that differ only in case, so fewer folded keys than raw
    // ones proves such a pair exists.
    std::transform(key.begin(), key.end(), key.begin(), ::toupper);
    folded.insert(key);
  }
  EXPECT_LT(folded.size(), keys.size()) << "two vehicle keys differ only in case";
  const auto orphan = [&](auto&& test) {
    return std::any_of(set.maintenance.begin(), set.maintenance.end(),
                       [&](const std::string& m) { return test(std::string(Key(m, 0))); });
  };
  // Some event's key starts with a blank, and some event's key holds a NUL byte.
  EXPECT_TRUE(orphan([](const std::string& k) { return k[0] == ' '; }));
  EXPECT_TRUE(orphan([](const std::string& k) { return k.find('\0') != std::string::npos; }));

  // Two events of one vehicle on the same date.
  bool sameDay = false;
  // The first 34 bytes are the vehicle key and the date, so two events equal there share a vehicle
  // and a day; only neighbouring records are compared.
  for (std::size_t i = 1; i < set.maintenance.size(); ++i)
    sameDay |= set.maintenance[i].compare(0, 34, set.maintenance[i - 1], 0, 34) == 0;
  EXPECT_TRUE(sameDay);

  // Windows-1252 letters beyond ASCII, and none in the plain set.
  const auto accented = [](const std::vector<std::string>& records) {
    return std::any_of(records.begin(), records.end(), [](const std::string& r) {
      // A byte with its high bit set lies outside ASCII; the edge set must have one in its
      // vehicles or events, and the plain set none.
      return std::any_of(r.begin(), r.end(), [](char c) { return (c & 0x80) != 0; });
    });
  };
  EXPECT_TRUE(accented(set.vehicles) || accented(set.maintenance));
  EXPECT_FALSE(accented(plain.vehicles) || accented(plain.maintenance));
}

TEST(SampleSetTest, TheRecordManagerReadsTheFilesWithTheExpectedCountsInKeyOrder) {
  const SampleSet set = GenerateSampleSet({30, 5, true});
  TempDir dir;
  ASSERT_TRUE(WriteSampleSet(dir.Path().string(), set).ok);

  // The record manager reports problems through the host; RecordingHost keeps them, so an empty
  // list of messages means nothing was reported.
  host::RecordingHost host;
  forms::HostFileSetReports reports(host);
  legacy::Gateway gateway;
  legacy::LegacyFileSet files(gateway, reports);
  files.sourceDir = dir.Path().string();
  ASSERT_TRUE(files.OpenLegacyFiles());
  // Record counts are asked for by file number, 0 to 3 matching vehicles, events, parts and
  // pictures as written.
  EXPECT_EQ(files.GetRecordCount(0), static_cast<std::int32_t>(set.vehicles.size()));
  EXPECT_EQ(files.GetRecordCount(1), static_cast<std::int32_t>(set.maintenance.size()));
  EXPECT_EQ(files.GetRecordCount(2), static_cast<std::int32_t>(set.parts.size()));
  EXPECT_EQ(files.GetRecordCount(3), static_cast<std::int32_t>(set.images.size()));
  EXPECT_TRUE(host.Messages().empty());

  // Every maintenance record comes back once, ordered by its vehicle key.
  std::size_t read = 0;
  std::string previous;
  // Reads with GetFirst, then GetNext, until a status other than ok; keys must never decrease, and
  // the empty starting key passes the first comparison.
  for (auto status = gateway.Read(legacy::kOpGetFirst, legacy::kMaintenanceFile);
       status == legacy::kStatusOk;
       status = gateway.Read(legacy::kOpGetNext, legacy::kMaintenanceFile)) {
    const std::string key(gateway.MaintenanceRecord().VehicleKey());
    EXPECT_LE(previous, key);
    previous = key;
    ++read;
  }
  EXPECT_EQ(read, set.maintenance.size());
  // Stopped only once all the reading is done.
  files.StopRecordManager();
}

// The number a query counts in a database, or -1 when it cannot be asked.
long CountOf(const std::string& database, const std::string& sql) {
  return static_cast<long>(wl::testing::SqliteReader(database).Number(sql));
}

// Converted, a plain set reads right column by column: each old field holds what the column it
// reaches is named for, so two fields swapped or fed from the wrong source show here.
TEST(SampleSetTest, ConvertedPlainSetReadsRightByColumnName) {
  TempDir dir;
  const std::string old = dir / "old";
  const std::string database = dir / "Wrenlog.DB";
  ASSERT_TRUE(std::filesystem::create_directory(old));
  // A plain set of 40 vehicles, without awkward data, so the queries below should hold for every
  // row.
  ASSERT_TRUE(WriteSampleSet(old, GenerateSampleSet({40, 3, false})).ok);
  cli::testing::Capture out, err;
  cli::CommandIo io;
  io.out = out.File();
  io.err = err.File();
  // Run as from the command line into a new database; a nonzero exit fails the test and shows the
  // captured error output.
  const char* argv[] = {"wrenlog-convert", "--new-db", database.c_str(), old.c_str()};
  ASSERT_EQ(cli::RunConvertCommand(4, argv, io), 0) << err.Text();
  ASSERT_EQ(RowCount(database, "vehicle"), 40);

  struct Case {
    const char* what;
    const char* sql;  // counts the rows that read wrong
  };
  // Each query counts the rows that break a relation between the columns, and each count must be
  // zero. DT_YEAR is compared as text. The 0.005 allows for cent rounding when an event's cost is
  // compared with its parts. (LENDER_NAME != '') != (LOAN_AMOUNT > 0) counts a lender without a
  // loan or a loan without a lender.
  const Case cases[] = {
      {"model year, make, model and trim",
       "select count(*) from vehicle where DT_YEAR not between '1984' and '1998' or MAKE = '' "
       "or MODEL = '' or TRIM_LEVEL = '' or BODY_STYLE = '' or COLOR = '' or ENGINE_CODE = ''"},
      {"engine, doors, tires and oil as numbers of their kind",
       "select count(*) from vehicle where CYLINDERS not between 2 and 8 or ENGINE_SIZE not "
       "between 1 and 6 or DOORS not in (0, 2, 3, 4) or FRONT_TIRE_PRESSURE not between 20 and "
       "60 or REAR_TIRE_PRESSURE not between 20 and 60 or OIL_CAPACITY not between 3 and 12 or "
       "OIL_INTERVAL_MILES not in (3000, 5000) or OIL_INTERVAL_MONTHS not in (3, 6)"},
      {"tire sizes and license",
       "select count(*) from vehicle where FRONT_TIRE_SIZE = '' or FRONT_TIRE_SIZE != "
       "REAR_TIRE_SIZE or LICENSE_PLATE = '' or LICENSE_STATE = '' or DEALER_CITY = ''"},
      {"odometer: bought at the purchase reading, now at the latest event's",
       "select count(*) from vehicle v where ODOMETER < PURCHASE_ODOMETER or ODOMETER != "
       "(select max(m.ODOMETER) from maintenance m where m.VEHICLE_KEY = v.VEHICLE_KEY)"},
      {"prices and loans",
       "select count(*) from vehicle where PURCHASE_PRICE < 500 or LOAN_AMOUNT > PURCHASE_PRICE "
       "or (LENDER_NAME != '') != (LOAN_AMOUNT > 0)"},
      {"dates in the order of a vehicle's life",
       "select count(*) from vehicle where substr(PURCHASE_DATE, 1, 4) < DT_YEAR or "
       "WARRANTY_START != PURCHASE_DATE or WARRANTY_END < WARRANTY_START or (LENDER_NAME != '' "
       "and LOAN_DATE != PURCHASE_DATE) or (BUYER_NAME != '' and SALE_DATE <= PURCHASE_DATE)"},
      {"an event costs at least its parts",
       "select count(*) from maintenance m where TOTAL_COST + 0.005 < (select "
       "coalesce(sum(p.QUANTITY * p.UNIT_PRICE), 0) from parts p where p.VEHICLE_KEY = "
       "m.VEHICLE_KEY and p.EVENT_NUMBER = m.EVENT_NUMBER) or ODOMETER < (select "
       "v.PURCHASE_ODOMETER from vehicle v where v.VEHICLE_KEY = m.VEHICLE_KEY)"},
      {"parts: a number, a price, a vendor; the oil filter the vehicle names",
       "select count(*) from parts p join vehicle v on v.VEHICLE_KEY = p.VEHICLE_KEY where "
       "p.QUANTITY < 1 or p.UNIT_PRICE <= 0 or p.PART_NUMBER = '' or p.VENDOR = '' or "
       "(p.DESCRIPTION = 'Oil filter' and p.PART_NUMBER != v.OIL_FILTER)"},
      {"pictures", "select count(*) from images where FILE_NAME not like 'P%.JPG'"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CountOf(database, c.sql), 0) << c.what;

  // The checks above are not vacuous: the set has loans, sales, dealer warranties and oil
  // changes.
  for (const char* sql : {"select count(*) from vehicle where LENDER_NAME != ''",
                          "select count(*) from vehicle where BUYER_NAME != ''",
                          "select count(*) from vehicle where WARRANTY_MILES = 3000",
                          "select count(*) from parts where DESCRIPTION = 'Oil filter'"})
    EXPECT_GT(CountOf(database, sql), 0) << sql;
}

}  // namespace
}  // namespace wl::sample
