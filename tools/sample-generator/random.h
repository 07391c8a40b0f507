#pragma once

#include <cstdint>

namespace wl::sample {

// A small, fast generator whose sequence is fixed by its seed on every platform and
// standard library (std::mt19937 is, but the std distributions are not), so a seed names
// one sample set for good. SplitMix64.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

  // A whole number from lo to hi, both included. REQUIRES: lo <= hi.
  int Between(int lo, int hi) {
    const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
    return lo + static_cast<int>(Next() % span);
  }

  // True with the given chance (0 to 1).
  bool Chance(double p) { return static_cast<double>(Next() >> 11) * 0x1.0p-53 < p; }

  template <typename Container>
  const auto& Pick(const Container& items) {
    return items[static_cast<std::size_t>(Next() % std::size(items))];
  }

 private:
  std::uint64_t state_;
};

}  // namespace wl::sample
