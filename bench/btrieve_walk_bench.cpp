// Key-0 walk of the record manager against a plain sequential read of the same file.
//
// The file: 1,000,000 records of 158 bytes (a part file's shape), key 0 a 24-character text
// with linked duplicates (ten records per value), 4 KiB pages, written once per run in /tmp.
// Two layouts: /0 records inserted in key order (physical order = key order, as a file
// loaded in order), /1 values inserted in scattered order and records placed at random, so
// every step of the walk lands somewhere else in the file.
//
//   build/bin/btrieve_walk_bench --benchmark_repetitions=5
//   WL_BENCH_RECORDS=100000 build/bin/btrieve_walk_bench   (a smaller file)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/btrieve/btrcall.h"
#include "tools/btrieve-fixture/btrieve_fixture.h"

namespace {

using namespace wl::btrieve;

constexpr std::uint16_t kRecordLength = 158;
constexpr int kDuplicates = 10;

int RecordCount() {
  const char* text = std::getenv("WL_BENCH_RECORDS");
  int count = text != nullptr ? std::atoi(text) : 0;
  return count > 0 ? count : 1000000;
}

std::string gPaths[2];  // the files this run wrote, by layout

const std::string& FilePath(bool scattered) {
  std::string& path = gPaths[scattered ? 1 : 0];
  if (!path.empty()) return path;
  path = "/tmp/wl-btrieve-bench-" + std::to_string(::getpid()) +
         (scattered ? "-scattered" : "-ordered") + ".dat";

  const int count = RecordCount();
  const int values = count / kDuplicates > 0 ? count / kDuplicates : 1;
  fixture::FileSpec spec;
  spec.pageSize = 4096;
  spec.recordLength = kRecordLength;
  spec.keys.push_back({{fixture::SegmentSpec{0, 24, KeyType::kString}}, true, false, false});
  std::vector<std::string> records;
  records.reserve(static_cast<std::size_t>(count));
  char key[32];
  for (int i = 0; i < count; ++i) {
    std::string record(kRecordLength, ' ');
    int value =
        scattered ? static_cast<int>((static_cast<long long>(i) * 7919) % values) : i / kDuplicates;
    int length = std::snprintf(key, sizeof key, "VEHICLE-%08d", value);
    record.replace(0, static_cast<std::size_t>(length), key);
    std::string number = std::to_string(i);
    record.replace(100, number.size(), number);
    records.push_back(std::move(record));
  }
  auto start = std::chrono::steady_clock::now();
  fixture::FixtureStatus status = fixture::WriteFixture(
      path, spec, records,
      {scattered ? fixture::PhysicalOrder::kShuffled : fixture::PhysicalOrder::kInsertion, 1});
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr, "fixture writer: %d records (%s) in %.2f s%s%s\n", count,
               scattered ? "scattered" : "key order", seconds, status.ok ? "" : ": ",
               status.message.c_str());
  return path;
}

void PlainRead(benchmark::State& state) {
  const std::string& path = FilePath(state.range(0) != 0);
  std::vector<char> buffer(1 << 20);
  std::int64_t total = 0;
  for (auto _ : state) {
    int fd = ::open(path.c_str(), O_RDONLY);
    ssize_t got = 0;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
      total += got;
      benchmark::DoNotOptimize(buffer.data());
    }
    ::close(fd);
  }
  state.SetBytesProcessed(total);
}

// Open, then Get First and Get Next to the end, as the conversion reads a file.
void Key0Walk(benchmark::State& state) {
  const std::string& path = FilePath(state.range(0) != 0);
  std::vector<std::uint8_t> block(kPositionBlockSize, 0), data(kRecordLength), key(129, ' ');
  std::vector<std::uint8_t> openKey(129, ' ');
  std::copy(path.begin(), path.end(), openKey.begin());
  std::int64_t rows = 0;
  for (auto _ : state) {
    std::int16_t length = kRecordLength;
    if (BTRCALL(kOpOpen, block.data(), data.data(), &length, openKey.data(), 128, 0) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    std::int16_t status =
        BTRCALL(kOpGetFirst, block.data(), data.data(), &length, key.data(), 128, 0);
    while (status == 0) {
      ++rows;
      length = kRecordLength;
      status = BTRCALL(kOpGetNext, block.data(), data.data(), &length, key.data(), 128, 0);
    }
    if (status != 9) state.SkipWithError("the walk did not end at the end of the file");
  }
  state.SetItemsProcessed(rows);
  std::vector<std::uint8_t> stop(kPositionBlockSize, 0);
  std::int16_t length = 0;
  BTRCALL(kOpStop, stop.data(), data.data(), &length, key.data(), 128, 0);
}

// Open alone (what the walk pays before its first record), then Stop.
void OpenOnly(benchmark::State& state) {
  const std::string& path = FilePath(state.range(0) != 0);
  std::vector<std::uint8_t> block(kPositionBlockSize, 0), data(kRecordLength), key(129, ' ');
  std::vector<std::uint8_t> openKey(129, ' ');
  std::copy(path.begin(), path.end(), openKey.begin());
  for (auto _ : state) {
    std::int16_t length = kRecordLength;
    if (BTRCALL(kOpOpen, block.data(), data.data(), &length, openKey.data(), 128, 0) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    std::vector<std::uint8_t> stop(kPositionBlockSize, 0);
    BTRCALL(kOpStop, stop.data(), data.data(), &length, key.data(), 128, 0);
  }
}

BENCHMARK(PlainRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(Key0Walk)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const std::string& path : gPaths) {
    if (!path.empty()) std::remove(path.c_str());
  }
  return 0;
}
