#pragma once

#include <string_view>

#include "legacy/file_reach.h"

namespace wl::forms {

// Where a running conversion shows its counts: element 4 to 7 of lblNumRecs (vehicles,
// maintenance, parts, images), each as its counter text.
class CounterDisplay {
 public:
  virtual ~CounterDisplay() = default;
  virtual void ShowCounter(int element, std::string_view text) = 0;
};

// The part of the program behind the Convert button and the release at unload. The program
// binds the conversion and the output database; tests bind what they need.
class ConversionStep {
 public:
  virtual ~ConversionStep() = default;

  // Runs one conversion to its end (the summary shown) or, once stopRequested has become
  // true at one of the run's yields, to the end of the current row without a summary.
  virtual void Run(CounterDisplay& counters, const bool& stopRequested) = 0;

  // The findings of the last Test on the old files, for every later run: the records a damaged
  // file keeps from being read are counted, and the damage is shown again before the summary.
  virtual void SetKnownDamage(const legacy::FileSetReach& findings) = 0;

  // Lets go of the output database, whether or not a conversion ever opened it.
  virtual void ReleaseOutputDatabase() = 0;
};

}  // namespace wl::forms
