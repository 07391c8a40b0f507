// Rows per second into table vehicle: through the DAO layer as the row writers use it (AddNew,
// 72 field values, Update, with the layer's grouped commits) against a bare prepared INSERT
// of the same rows in one transaction. Both run in the same process on fresh databases made
// from the built-in schema; compare the two figures of one run, not figures across runs.
//
//   build-dao/bin/dao_insert_bench --benchmark_repetitions=3

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "output/new_database.h"
#include "platform/dao/database.h"
#include "platform/dao/db_engine.h"
#include "platform/dao/query_def.h"
#include "platform/dao/recordset.h"
#include "platform/dao/workspace.h"

namespace {

constexpr int kRows = 100000;

// What the vehicle mapping hands to each ordinal: 'T' a trimmed text, 'F' the full-width
// text, 'N' a number, 'D' a date text, 'X' a fixed text, '-' nothing.
constexpr std::string_view kKinds =
    "TTTTTTTTTNNNTTTTNTTTTTNTNTXTTTTTTTNNNTDTDXXTTTTTTNDDNTTTNDT--------TTFND";
static_assert(kKinds.size() == 72);

// The texts, short of their widths as real data are, and the key made unique per row.
struct RowValues {
  std::array<char, 32> key{};
  std::string_view Text(int ordinal) const {
    switch (ordinal) {
      case 0:
        return "1998";
      case 4:
        return std::string_view(key.data());
      case 14:
      case 33:
      case 58:
        return "Changed the timing belt at 60,000 miles; water pump replaced at the same time.";
      case 26:
      case 42:
        return "Imported Record - Not available in prior database";
      case 41:
        return "unknown";
      case 69:
        return "ABC                     ";
      default:
        return "Some text";
    }
  }
  void SetRow(int row) {
    // Keys arrive in no particular order, as a real vehicle file's do.
    const unsigned scrambled = static_cast<unsigned>(row) * 2654435761u;
    std::snprintf(key.data(), key.size(), "K%010u-%d", scrambled, row);
  }
};

std::string FreshDatabase(const char* name) {
  const std::string path =
      (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid())))
          .string();
  std::filesystem::remove(path);
  if (!wl::output::CreateEmptyOutputDatabase(path).ok()) std::abort();
  return path;
}

void RemoveDatabase(const std::string& path) {
  for (const char* suffix : {"", "-wal", "-shm"})
    std::filesystem::remove(path + suffix);
}

void BM_DaoVehicleRows(benchmark::State& state) {
  const std::string path = FreshDatabase("wl_bench_dao_");
  {
    auto engine = wl::dao::DBEngine::Create();
    auto workspace = engine->CreateWorkspace("MainWS", "admin", "").value();
    auto database = workspace->OpenDatabase(path).value();
    auto recordset = database->CreateQueryDef("", "select * from vehicle order by DT_YEAR")
                         .value()
                         ->OpenRecordset()
                         .value();
    RowValues values;
    int row = 0;
    for (auto _ : state) {
      values.SetRow(row++);
      (void)recordset->AddNew();
      for (int ordinal = 0; ordinal < 72; ++ordinal) {
        auto field = recordset->Fields().Item(ordinal);
        switch (kKinds[ordinal]) {
          case 'N':
            (void)field->SetValue(12.5);
            break;
          case 'D':
            (void)field->SetValue("03/05/1998");
            break;
          case '-':
            break;
          default:
            (void)field->SetValue(values.Text(ordinal));
        }
      }
      if (!recordset->Update().ok()) state.SkipWithError("Update failed");
    }
    if (!database->Flush().ok()) state.SkipWithError("Flush failed");
  }
  state.SetItemsProcessed(state.iterations());
  RemoveDatabase(path);
}
BENCHMARK(BM_DaoVehicleRows)->Iterations(kRows)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_BarePreparedInsert(benchmark::State& state) {
  const std::string path = FreshDatabase("wl_bench_bare_");
  sqlite3* db = nullptr;
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; BEGIN", nullptr, nullptr,
               nullptr);
  std::string sql = "INSERT INTO vehicle VALUES (";
  for (int i = 0; i < 72; ++i)
    sql += i == 0 ? "?" : ",?";
  sql += ")";
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
  RowValues values;
  int row = 0;
  for (auto _ : state) {
    values.SetRow(row++);
    for (int ordinal = 0; ordinal < 72; ++ordinal) {
      switch (kKinds[ordinal]) {
        case 'N':
          sqlite3_bind_double(insert, ordinal + 1, 12.5);
          break;
        case 'D':
          sqlite3_bind_text(insert, ordinal + 1, "1998-03-05 00:00:00", -1, SQLITE_STATIC);
          break;
        case '-':
          sqlite3_bind_int(insert, ordinal + 1, 0);
          break;
        default: {
          const std::string_view text = values.Text(ordinal);
          sqlite3_bind_text(insert, ordinal + 1, text.data(), static_cast<int>(text.size()),
                            SQLITE_STATIC);
        }
      }
    }
    if (sqlite3_step(insert) != SQLITE_DONE) state.SkipWithError("INSERT failed");
    sqlite3_reset(insert);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
  sqlite3_close_v2(db);
  state.SetItemsProcessed(state.iterations());
  RemoveDatabase(path);
}
BENCHMARK(BM_BarePreparedInsert)->Iterations(kRows)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
