#include "util/counter_text.h"

namespace wl::util {

std::string CounterText(std::int64_t count) {
  // Negated in unsigned arithmetic so that the smallest count has a magnitude too.
  const std::uint64_t magnitude =
      count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
  std::string digits = std::to_string(magnitude);
  if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
  return count < 0 ? "-" + digits : digits;
}

}  // namespace wl::util
