#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace wl::util {

// A count as the counters show it: at least seven digits, zero-filled on the left ("0000000";
// 1 is "0000001"; 12345678 keeps all eight digits; -5 is "-0000005").
std::string CounterText(std::int64_t count);

// Room for the longest counter text ("-9223372036854775808").
using CounterTextBuffer = std::array<char, 20>;
// The same text written into `buffer`, for a count shown after every row: no allocation.
std::string_view CounterText(std::int64_t count, CounterTextBuffer& buffer);

}  // namespace wl::util
