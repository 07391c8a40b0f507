#pragma once

#include <cstdint>

namespace wl::util {

// Writes the last `width` decimal digits of `value` to out[0] .. out[width - 1], zero-filled on
// the left. For texts built in place on hot paths (dates of every row), where a formatting
// library's allocation would show.
inline void PutDigits(std::uint32_t value, int width, char* out) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
}

}  // namespace wl::util
