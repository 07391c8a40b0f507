#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/btrieve-fixture/btrieve_fixture.h"

namespace wl::sample {

struct SampleOptions {
  int vehicles = 25;
  std::uint64_t seed = 1;
  // Mixes in the old data's awkward cases: blank event numbers, invalid and blank dates,
  // numbers with commas and currency signs, keys that differ only in case or padding,
  // duplicate vehicles, two events on one date, accented letters.
  bool edgeCases = false;
};

// The four old files' records (byte images in Windows-1252), in the order they are inserted.
// On average 50 maintenance events per vehicle, 3 parts and 0.5 pictures per event.
struct SampleSet {
  std::vector<std::string> vehicles;
  std::vector<std::string> maintenance;
  std::vector<std::string> parts;
  std::vector<std::string> images;
};

// The same options give the same records, byte for byte, on every run.
SampleSet GenerateSampleSet(const SampleOptions& options);

// Writes WL01.TBL to WL04.TBL into `dir` (which must exist), replacing files of those names.
// Key 0 of every file is VehicleKey with linked duplicates, so the records of one vehicle
// follow one another in insertion order.
btrieve::fixture::FixtureStatus WriteSampleSet(const std::string& dir, const SampleSet& set);

}  // namespace wl::sample
