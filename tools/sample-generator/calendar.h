/*
 * Converts between proleptic Gregorian dates and a signed day count from 1 January 1970. FromCivil
 * and ToCivil are inverses, and Text formats the result through ToCivil.
 */
#pragma once

#include <fmt/format.h>

#include <string>

namespace wl::sample {

// Days since 1 January 1970 and back, for spacing events over the years (proleptic Gregorian).
struct Day {
  int number = 0;

  static Day FromCivil(int year, int month, int day) {
    // The year is counted from March, so a leap day falls last. For example, 1 January 1970
    // becomes dayOfYear 306 of 1969, which gives 0.
    year -= month <= 2 ? 1 : 0;
    // Rounds toward minus infinity, so dates before year 0 land in the right 400-year era.
    const int era = (year >= 0 ? year : year - 399) / 400;
    const int yearOfEra = year - era * 400;
    const int dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return {era * 146097 + dayOfEra - 719468};
  }

  void ToCivil(int& year, int& month, int& day) const {
    const int z = number + 719468;
    // Same floor division, so negative day numbers work too.
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int dayOfEra = z - era * 146097;
    const int yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
  }

  // The old program's date text: mm/dd/yyyy.
  std::string Text() const {
    int y, m, d;
    ToCivil(y, m, d);
    return fmt::format("{:02}/{:02}/{:04}", m, d, y);
  }
};

}  // namespace wl::sample
