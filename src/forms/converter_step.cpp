#include "forms/converter_step.h"

#include "conversion/converter.h"
#include "forms/host_presentation.h"
#include "output/output_connection.h"

namespace wl::forms {
void ConverterStep::Run(CounterDisplay& counters, const bool& stopRequested) {
  converter_.SetStopCheck([&stopRequested] { return stopRequested; });
  const conversion::Converter::Outcome outcome =
      RunConversion(converter_, host_, &counters).outcome;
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
