#include "forms/converter_step.h"

#include "conversion/converter.h"
#include "conversion/observers.h"
#include "forms/host_presentation.h"
#include "output/output_connection.h"

namespace wl::forms {
namespace {

// The element of lblNumRecs that shows a table's counter: 4 to 7 below the four file counts.
int CounterElement(conversion::Table table) {
  return 4 + static_cast<int>(table);
}

class CounterForwarder : public conversion::ProgressDisplay {
 public:
  explicit CounterForwarder(CounterDisplay& counters) : counters_(counters) {}
  void ShowCounter(conversion::Table table, std::int32_t, std::string_view text) override {
    counters_.ShowCounter(CounterElement(table), text);
  }

 private:
  CounterDisplay& counters_;
};

}  // namespace

void ConverterStep::Run(CounterDisplay& counters, const bool& stopRequested) {
  CounterForwarder forwarder(counters);
  converter_.SetStopCheck([&stopRequested] { return stopRequested; });
  const conversion::Converter::Outcome outcome =
      RunConversion(converter_, host_, &forwarder).outcome;
  // The flag does not outlive this call.
  converter_.SetStopCheck({});
  if (outcome == conversion::Converter::Outcome::kOutputNotOpened && outputNotOpened_) {
    outputNotOpened_();
  }
}

void ConverterStep::SetKnownDamage(const legacy::FileSetReach& findings) {
  converter_.SetKnownDamage(findings);
}

void ConverterStep::ReleaseOutputDatabase() {
  output::ReleaseOutputDatabase(output_);
}

}  // namespace wl::forms
