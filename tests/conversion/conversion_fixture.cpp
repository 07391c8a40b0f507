#include "conversion_fixture.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "conversion/value_rules.h"
#include "legacy/event_records.h"
#include "legacy/legacy_file_set.h"
#include "legacy/vehicle_record.h"
#include "output/new_database.h"
#include "platform/btrieve/bytes.h"
#include "platform/dao/db_engine.h"
#include "platform/dao/workspace.h"
#include "tests/support/sqlite_reader.h"
#include "tools/btrieve-fixture/btrieve_fixture.h"
#include "util/counter_text.h"

namespace wl::conversion::testing {
namespace {

// A record of blanks with the given fields laid into it.
template <typename Buffer>
Buffer Laid(Fields fields) {
  Buffer buffer;
  buffer.LayOut({});
  for (const auto& [index, text] : fields)
    buffer.SetField(static_cast<std::size_t>(index), text);
  return buffer;
}

// A file keyed, with duplicates, on the record's VehicleKey.
template <typename Layout>
btrieve::fixture::FileSpec SpecFor() {
  constexpr legacy::FieldSpan kKey = Layout::kFields[Layout::kVehicleKey];
  btrieve::fixture::FileSpec spec;
  spec.recordLength = Layout::kLength;
  btrieve::fixture::KeySpec key;
  key.segments.push_back({kKey.offset, kKey.width});
  key.duplicates = true;
  spec.keys.push_back(key);
  return spec;
}

// A record tied to an event: its links laid over the given fields. A part has no EventNumber.
template <typename Layout>
std::string EventImage(std::string_view key, std::string_view date, std::string_view number,
                       Fields fields) {
  auto b = Laid<legacy::RecordBuffer<Layout>>(fields);
  b.SetField(Layout::kVehicleKey, key);
  b.SetField(Layout::kEventDate, date);
  if constexpr (requires { Layout::kEventNumber; }) b.SetField(Layout::kEventNumber, number);
  return ImageOf(b);
}

}  // namespace

std::string VehicleImage(std::string_view key, Fields fields) {
  auto b = Laid<legacy::VehicleBuffer>(fields);
  b.SetField(legacy::VehicleLayout::kVehicleKey, key);
  return ImageOf(b);
}

std::string MaintenanceImage(std::string_view key, std::string_view date, std::string_view number,
                             Fields fields) {
  return EventImage<legacy::MaintenanceLayout>(key, date, number, fields);
}

std::string PartImage(std::string_view key, std::string_view date, Fields fields) {
  return EventImage<legacy::PartLayout>(key, date, {}, fields);
}

std::string ImageImage(std::string_view key, std::string_view date, std::string_view number,
                       Fields fields) {
  return EventImage<legacy::ImageLayout>(key, date, number, fields);
}

void ConversionTest::SetUp() {
  char pattern[] = "/tmp/wl-conversion-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  dir_ = pattern;
  host_.programDirectory = dir_;
  host_.today = {2026, 12, 16};
  converter_.SetFailureObserver(this);
}

void ConversionTest::TearDown() {
  if (opened_) {
    legacy::LegacyFileSet files(gateway_, reports_);
    files.StopRecordManager();
  }
  output::ReleaseOutputDatabase(output_);
  output_ = {};
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

bool ConversionTest::OpenOldFiles(const OldFiles& files) {
  struct File {
    const char* name;
    btrieve::fixture::FileSpec spec;
    const std::vector<std::string>* records;
  };
  const File list[] = {{"WL01.TBL", SpecFor<legacy::VehicleLayout>(), &files.vehicles},
                       {"WL02.TBL", SpecFor<legacy::MaintenanceLayout>(), &files.maintenance},
                       {"WL03.TBL", SpecFor<legacy::PartLayout>(), &files.parts},
                       {"WL04.TBL", SpecFor<legacy::ImageLayout>(), &files.images}};
  for (const File& f : list) {
    std::vector<std::uint8_t> bytes;
    auto status = btrieve::fixture::BuildFixture(f.spec, *f.records, {}, &bytes);
    EXPECT_TRUE(status.ok) << status.message;
    if (!status.ok) return false;
    if (&f - list == files.damagedFile) {
      // Key 0's descriptor begins at 0x110; its first word is the root page.
      btrieve::WriteSwapped32(bytes.data() + 0x110, 0);
    }
    std::ofstream out(dir_ + "/" + f.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(out.good());
  }
  legacy::LegacyFileSet set(gateway_, reports_);
  set.sourceDir = dir_;
  opened_ = set.OpenLegacyFiles();
  EXPECT_TRUE(opened_) << "the old files did not open";
  return opened_;
}

Converter::Result ConversionTest::Convert(const OldFiles& files) {
  if (!OpenOldFiles(files)) return {};
  auto result = RunConversion();
  output::ReleaseOutputDatabase(output_);
  output_ = {};
  return result;
}

void ConversionTest::CreateDatabase() {
  dao::Status status = output::CreateEmptyOutputDatabase(DatabasePath());
  ASSERT_TRUE(status.ok()) << status.ToString();
}

void ConversionTest::CreateDatabase(std::string_view sql) {
  auto engine = dao::DBEngine::Create();
  auto workspace = engine->CreateWorkspace("MainWS", "admin", "");
  ASSERT_TRUE(workspace.ok());
  auto database = workspace.value()->CreateDatabase(DatabasePath());
  ASSERT_TRUE(database.ok()) << database.status().ToString();
  dao::Status status = database.value()->Execute(sql);
  ASSERT_TRUE(status.ok()) << status.ToString();
}

std::vector<Row> ConversionTest::Rows(std::string_view table) {
  std::vector<Row> rows;
  wl::testing::SqliteReader db(DatabasePath());
  if (!db.IsOpen()) {
    ADD_FAILURE() << "cannot open " << DatabasePath();
    return rows;
  }
  const std::vector<wl::testing::StoredRow> stored =
      db.Rows(fmt::format("SELECT * FROM {} ORDER BY rowid", table));
  if (db.Failed()) ADD_FAILURE() << db.Error();
  for (const wl::testing::StoredRow& values : stored) {
    Row row;
    for (const wl::testing::StoredValue& value : values) {
      switch (value.type) {
        case SQLITE_NULL:
          row.push_back("NULL");
          break;
        case SQLITE_INTEGER:
          row.push_back(std::to_string(value.integer));
          break;
        case SQLITE_FLOAT:
          row.push_back(fmt::format("{}", value.real));
          break;
        default:
          row.push_back(value.bytes);
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void ConversionTest::RowWritten(Table table, std::int32_t count, std::string_view text) {
  EXPECT_EQ(util::CounterText(count), text);
  shown_.push_back({table, std::string(text)});
  windowEvents_.RowWritten(table, count, text);
}

void ConversionTest::OnFailure(const Failure& failure) {
  failures_.push_back({failure.table ? std::string(TableName(*failure.table)) : std::string(),
                       std::string(failure.vehicleKey),
                       std::string(failure.eventNumber.value_or("")), failure.ordinal.value_or(-1),
                       std::string(failure.statement), failure.status.number()});
}

void ConversionTest::OnUnconverted(const Unconverted& records) {
  unconverted_.push_back({std::string(records.outcome), std::string(TableName(records.table)),
                          records.count, std::string(records.reason)});
}

}  // namespace wl::conversion::testing
