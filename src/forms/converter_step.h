#pragma once

#include <functional>
#include <string>

#include "forms/conversion_step.h"

namespace wl::conversion {
class Converter;
}
namespace wl::host {
class Host;
}
namespace wl::review {
struct RunReview;
}
namespace wl::output {
struct OutputConnection;
}

namespace wl::forms {

// The Convert button's step bound to the system's conversion and output database: the run's
// counters go to the window, the window's stop request is asked after every row, and the
// run is presented through the host (RunConversion).
//
// REQUIRES: converter, output and host outlive the step.
class ConverterStep : public ConversionStep {
 public:
  ConverterStep(conversion::Converter& converter, output::OutputConnection& output,
                host::Host& host)
      : converter_(converter), output_(output), host_(host) {}

  void Run(CounterDisplay& counters, const bool& stopRequested) override;
  void SetKnownDamage(const legacy::FileSetReach& findings) override;
  void ReleaseOutputDatabase() override;

  // The database the runs write, for the question asked before converting the same old files
  // into it a second time; without it no such question is asked.
  void SetDatabasePath(std::function<std::string()> path) { databasePath_ = std::move(path); }

  // Shows what a finished run gives to review, once the person has said Yes to the offer made
  // after its summary. Until set, runs keep nothing for review and offer none.
  void SetReviewer(std::function<void(review::RunReview)> reviewer) {
    reviewer_ = std::move(reviewer);
  }

  // Called after a run that could not open the output database, once its box has closed.
  void SetOutputNotOpened(std::function<void()> note) { outputNotOpened_ = std::move(note); }

 private:
  conversion::Converter& converter_;
  output::OutputConnection& output_;
  host::Host& host_;
  std::function<void()> outputNotOpened_;
  std::function<std::string()> databasePath_;
  std::function<void(review::RunReview)> reviewer_;
};

}  // namespace wl::forms
