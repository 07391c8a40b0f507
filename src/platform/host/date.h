#pragma once

#include <compare>

namespace wl::host {

// A calendar date without a time of day, as the host clock and the date parser give it.
struct Date {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  friend auto operator<=>(const Date&, const Date&) = default;
};

}  // namespace wl::host
