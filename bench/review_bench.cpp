// What keeping a run's review costs the window: one conversion of a generated set, in this
// process, with nothing listening (as the command line without --rejects and --changes), with
// the review's collector listening to failures and supplied values (as the window now), or
// with the changes file's writer (as --changes). Prints the wall-clock time of the run and the
// rows each list kept; run it under callgrind for instruction counts.
//
//   review_bench [--vehicles N] [--edge-cases] [none|collect|changes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/changes_log.h"
#include "conversion/converter.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "output/new_database.h"
#include "output/output_connection.h"
#include "platform/host/recording_host.h"
#include "review/review_collector.h"
#include "sample_set.h"

namespace {

class Quiet : public wl::conversion::RunEvents, public wl::legacy::FileSetReports {
 public:
  void RunStarting() override {}
  void RowWritten(wl::conversion::Table, std::int32_t, std::string_view) override {}
  void OnDbStatus(std::string_view message) override {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
  }
  void OnCloseFailed() override {}
};

}  // namespace

int main(int argc, char** argv) {
  int vehicles = 300;
  bool edgeCases = false;
  std::string mode = "collect";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--vehicles" && i + 1 < argc) {
      vehicles = std::atoi(argv[++i]);
    } else if (arg == "--edge-cases") {
      edgeCases = true;
    } else if (arg == "none" || arg == "collect" || arg == "changes") {
      mode = arg;
    } else {
      std::fprintf(stderr,
                   "usage: review_bench [--vehicles N] [--edge-cases] "
                   "[none|collect|changes]\n");
      return 2;
    }
  }
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("wl-review-bench-" + std::to_string(getpid()));
  fs::create_directories(dir / "old");
  wl::sample::SampleOptions options;
  options.vehicles = vehicles;
  options.seed = 1998;
  options.edgeCases = edgeCases;
  if (!wl::sample::WriteSampleSet((dir / "old").string(), wl::sample::GenerateSampleSet(options))
           .ok ||
      !wl::output::CreateEmptyOutputDatabase((dir / "Wrenlog.DB").string()).ok()) {
    std::fprintf(stderr, "review_bench: cannot make the sample set in %s\n", dir.c_str());
    return 1;
  }
  wl::host::RecordingHost host;
  host.programDirectory = dir.string();
  host.recordYields = false;
  Quiet quiet;
  wl::legacy::Gateway gateway;
  wl::legacy::LegacyFileSet files(gateway, quiet);
  files.sourceDir = (dir / "old").string();
  if (!files.OpenLegacyFiles()) return 1;
  wl::output::OutputConnection output;
  wl::conversion::Converter converter(gateway, output, host);

  wl::review::ReviewStore store;
  wl::review::ReviewCollector collector(store);
  wl::cli::ChangesLog changes;
  std::string why;
  if (mode == "collect") {
    converter.SetFailureObserver(&collector);
    converter.SetSuppliedValueObserver(&collector);
  } else if (mode == "changes") {
    if (!changes.Open((dir / "changes.jsonl").string(), why)) return 1;
    converter.SetSuppliedValueObserver(&changes);
  }
  const auto start = std::chrono::steady_clock::now();
  const wl::conversion::Converter::Result result = converter.Run(quiet);
  collector.Finish();
  if (changes.IsOpen() && !changes.Close(why)) return 1;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  wl::output::ReleaseOutputDatabase(output);
  files.StopRecordManager();
  std::printf(
      "%s: %.3f s, %d errors; kept %lld refused, %lld unmatched, %lld not reached, "
      "%lld supplied\n",
      mode.c_str(), seconds, result.run.errorCount,
      static_cast<long long>(collector.Kept(wl::review::ReviewList::kRefused)),
      static_cast<long long>(collector.Kept(wl::review::ReviewList::kUnmatched)),
      static_cast<long long>(collector.Kept(wl::review::ReviewList::kNotReached)),
      static_cast<long long>(collector.Kept(wl::review::ReviewList::kSupplied)));
  fs::remove_all(dir);
  return 0;
}
