#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "cli/tables.h"
#include "conversion/observers.h"

namespace wl::cli {

// The running counters of a conversion, as the window's lower counters show them: the rows
// attempted, by table.
struct ProgressCounts {
  PerTable<std::int64_t> attempted;

  std::int64_t Rows() const;
};

// One status line on a terminal, redrawn in place at most ten times a second. A disabled
// line (stderr is not a terminal, or --quiet) writes nothing at all, so a pipe or a log never
// sees it. Not thread-safe: call it from the conversion's thread only.
class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::chrono::milliseconds kRedrawInterval{100};

  ProgressLine(std::FILE* out, bool enabled, std::int64_t vehiclesTotal,
               Clock clock = &std::chrono::steady_clock::now);

  // Cheap when nothing is due: one clock read.
  void Update(const ProgressCounts& counts);
  // Erases the line (when it is drawn) so that what follows starts on a clean line; a later
  // Update draws it again.
  void Erase();
  int Redraws() const { return redraws_; }

  static std::string Format(const ProgressCounts& counts, std::int64_t vehiclesTotal,
                            double seconds);

 private:
  std::FILE* out_;
  bool enabled_;
  std::int64_t vehiclesTotal_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastDraw_;
  int redraws_ = 0;
  bool drawn_ = false;
};

// The conversion's events on the command line: the counters, drawn on the progress line; also
// keeps the time spent on each table's rows (the time since the previous row is charged to the
// row just written). Nothing to do as the run starts: the terminal has no pointer and no
// window events wait.
class CliProgress final : public conversion::RunEvents {
 public:
  explicit CliProgress(ProgressLine& line) : line_(line), last_(std::chrono::steady_clock::now()) {}

  void RunStarting() override {}
  void RowWritten(conversion::Table table, std::int32_t count, std::string_view text) override;

  const PerTable<double>& Seconds() const { return seconds_; }

 private:
  ProgressLine& line_;
  ProgressCounts counts_;
  std::chrono::steady_clock::time_point last_;
  PerTable<double> seconds_;
};

}  // namespace wl::cli
