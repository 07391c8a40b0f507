#include "forms/converter_step.h"

#include "conversion/converter.h"
#include "forms/host_presentation.h"
#include "output/output_connection.h"

namespace wl::forms {
void ConverterStep::Run(CounterDisplay& counters, const bool& stopRequested) {
  // A database that already holds these old files' records: finish the earlier conversion,
  // convert everything again, or do nothing. One that cannot be read is left to the run's own
  // open, which says why.
  bool resume = false;
  if (databasePath_) {
    const std::string path = databasePath_();
    const auto earlier = converter_.FindEarlierConversionIn(path);
    if (earlier.ok() && earlier->has_value()) {
      switch (host_.AskYesNoCancel(AlreadyConvertedQuestion(path, **earlier),
                                   kAlreadyConvertedTitle, host::Icon::kQuestion)) {
        case host::Answer::kCancel:
          return;
        case host::Answer::kYes:
          resume = true;
          break;
        case host::Answer::kNo:
          break;
      }
    }
  }
  converter_.SetResume(resume);
  converter_.SetStopCheck([&stopRequested] { return stopRequested; });
  const conversion::Converter::Outcome outcome =
      RunConversion(converter_, host_, &counters).outcome;
  // Neither the flag nor the answer outlives this call.
  converter_.SetStopCheck({});
  converter_.SetResume(false);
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
