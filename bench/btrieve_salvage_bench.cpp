// Salvage against the index walk, on the fleet's part file (about 1.5 million 158-byte
// records with 10,000 vehicles): Open, then Get First and Get Next with a Get Position per
// record to the end, as the conversion's fast walk reads a file; once in the usual open mode
// and once in salvage mode, which scans the data pages and orders the records at Open.
//
//   build/bin/btrieve_salvage_bench --benchmark_repetitions=3
//   WL_BENCH_PART=DIR/WL03.TBL build/bin/btrieve_salvage_bench   (a part file made earlier)
//   WL_BENCH_VEHICLES=1000 build/bin/btrieve_salvage_bench       (a smaller fleet)
//
// Without WL_BENCH_PART the sample generator writes a fleet into /tmp first (removed at exit).

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/btrieve/btrcall.h"

namespace {

using namespace wl::btrieve;

constexpr std::int16_t kPartLength = 158;

std::string gGenerated;  // the folder this run wrote, if any

const std::string& PartFile() {
  static const std::string kPath = [] {
    if (const char* given = std::getenv("WL_BENCH_PART")) return std::string(given);
    const char* vehicles = std::getenv("WL_BENCH_VEHICLES");
    gGenerated = "/tmp/wl-salvage-bench-" + std::to_string(::getpid());
    const std::string command = std::string(WL_SAMPLE_PROGRAM) + " --vehicles " +
                                (vehicles != nullptr ? vehicles : "10000") + " " + gGenerated +
                                " >/dev/null";
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "btrieve_salvage_bench: the sample generator failed\n");
    }
    return gGenerated + "/WL03.TBL";
  }();
  return kPath;
}

// Open in `mode`, then the whole file in key-0 order with the address of every record.
void WalkKeyZero(benchmark::State& state, std::int16_t mode) {
  const std::string& path = PartFile();
  std::vector<std::uint8_t> block(kPositionBlockSize, 0), data(kPartLength + 1);
  std::vector<std::uint8_t> key(129, ' '), openKey(129, ' ');
  std::uint8_t address[4];
  path.copy(reinterpret_cast<char*>(openKey.data()), 128);
  std::int64_t rows = 0;
  for (auto _ : state) {
    std::int16_t length = kPartLength;
    if (BTRCALL(kOpOpen, block.data(), data.data(), &length, openKey.data(), 128, mode) != 0) {
      state.SkipWithError("open failed");
      break;
    }
    length = kPartLength + 1;
    std::int16_t status =
        BTRCALL(kOpGetFirst, block.data(), data.data(), &length, key.data(), 128, 0);
    while (status == 0) {
      ++rows;
      length = 4;
      BTRCALL(kOpGetPosition, block.data(), address, &length, key.data(), 128, 0);
      benchmark::DoNotOptimize(address);
      length = kPartLength + 1;
      status = BTRCALL(kOpGetNext, block.data(), data.data(), &length, key.data(), 128, 0);
    }
    if (status != 9) state.SkipWithError("the walk did not end at the end of the file");
  }
  state.SetItemsProcessed(rows);
  std::vector<std::uint8_t> stop(kPositionBlockSize, 0);
  std::int16_t length = 0;
  BTRCALL(kOpStop, stop.data(), data.data(), &length, key.data(), 128, 0);
}

void IndexWalk(benchmark::State& state) {
  WalkKeyZero(state, kOpenNormal);
}

void SalvageWalk(benchmark::State& state) {
  WalkKeyZero(state, kOpenSalvage);
}

BENCHMARK(IndexWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SalvageWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!gGenerated.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(gGenerated, ignored);
  }
  return 0;
}
