/*
 * Asks about each damaged file not yet switched, in findings order. It switches the files the
 * front end accepts, and records each success in the findings, in the switched set and in the
 * returned list.
 */
#include "legacy/salvage_step.h"

namespace wl::legacy {

std::vector<FileSalvage> SalvageDamagedFiles(LegacyFileSet& files, FileSetReach& findings,
                                             SalvagedSet& switched, SalvageEvents& events) {
  std::vector<FileSalvage> salvaged;
  for (FileReach& reach : findings) {
    const auto index = static_cast<std::size_t>(reach.fileIndex);
    // A negative fileIndex cast to size_t becomes huge, so it is skipped here with the other
    // out-of-range indexes.
    if (!reach.Damaged() || index >= switched.size() || switched[index]) continue;
    const SalvageChoice choice = events.AskSalvage(reach);
    if (choice == SalvageChoice::kStop) break;
    if (choice == SalvageChoice::kSkip) continue;
    events.SalvageStarting(reach);
    const std::optional<FileSalvage> salvage = files.SalvageFile(reach);
    events.SalvageEnded(reach, salvage);
    if (!salvage) continue;
    // reach refers into findings, so the damaged walk is replaced in place by the walk after the
    // switch.
    reach = salvage->reach;
    switched[index] = true;
    salvaged.push_back(*salvage);
  }
  return salvaged;
}

}  // namespace wl::legacy
