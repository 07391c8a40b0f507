/*
 * Shows a conversion's progress on one terminal line. CliProgress receives each written row's
 * running count for its table and stores it. It charges the time since the previous row to that
 * table, then asks ProgressLine to update. ProgressLine draws only once the redraw interval has
 * passed since the last draw, reading time through an injected clock. Erase clears a drawn line so
 * that other output starts at the beginning of the line.
 */
#include "cli/progress_line.h"

#include <fmt/format.h>

#include <numeric>

namespace wl::cli {

std::int64_t ProgressCounts::Rows() const {
  // Sums the attempted counts of every table; Format divides this by the elapsed seconds to get
  // the rate.
  return std::accumulate(attempted.values.begin(), attempted.values.end(), std::int64_t{0});
}

ProgressLine::ProgressLine(std::FILE* out, bool enabled, std::int64_t vehiclesTotal, Clock clock)
    : out_(out), enabled_(enabled), vehiclesTotal_(vehiclesTotal), clock_(std::move(clock)) {
  // Both times start at construction, so the first draw comes no sooner than one interval later.
  if (enabled_) start_ = lastDraw_ = clock_();
}

void ProgressLine::Update(const ProgressCounts& counts) {
  if (!enabled_) return;
  const auto now = clock_();
  // For example, calls 30 ms and 90 ms after the last draw are skipped, and the one at 100 ms
  // draws.
  if (now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // "\x1b[K" clears what a longer earlier line left to the right.
  const std::string line = fmt::format("\r{}\x1b[K", Format(counts, vehiclesTotal_, seconds));
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
  ++redraws_;
  drawn_ = true;
}

void ProgressLine::Erase() {
  if (!drawn_) return;
  std::fputs("\r\x1b[K", out_);
  std::fflush(out_);
  drawn_ = false;
}

std::string ProgressLine::Format(const ProgressCounts& counts, std::int64_t vehiclesTotal,
                                 double seconds) {
  // Truncated for the clock: 3725.9 seconds shows as 1:02:05.
  const auto whole = static_cast<std::int64_t>(seconds);
  // Zero elapsed time gives a rate of 0 rather than a division by zero.
  const double rate = seconds > 0 ? static_cast<double>(counts.Rows()) / seconds : 0.0;
  using conversion::Table;
  return fmt::format(
      "Vehicles {}/{}  Maintenance {}  Parts {}  Images {}  {:.0f} rows/s  {}:{:02}:{:02}",
      counts.attempted[Table::kVehicle], vehiclesTotal, counts.attempted[Table::kMaintenance],
      counts.attempted[Table::kParts], counts.attempted[Table::kImages], rate, whole / 3600,
      whole / 60 % 60, whole % 60);
}

void CliProgress::RowWritten(conversion::Table table, std::int32_t count, std::string_view) {
  const auto now = std::chrono::steady_clock::now();
  seconds_[table] += std::chrono::duration<double>(now - last_).count();
  // The count is the table's running total, so it replaces the stored value instead of adding to
  // it.
  counts_.attempted[table] = count;
  last_ = now;
  line_.Update(counts_);
}

}  // namespace wl::cli
