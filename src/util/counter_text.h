#pragma once

#include <cstdint>
#include <string>

namespace wl::util {

// A count as the counters show it: at least seven digits, zero-filled on the left ("0000000";
// 1 is "0000001"; 12345678 keeps all eight digits; -5 is "-0000005").
std::string CounterText(std::int64_t count);

}  // namespace wl::util
