#include "forms/converter_step.h"

#include <memory>
#include <optional>

#include "conversion/converter.h"
#include "forms/host_presentation.h"
#include "output/output_connection.h"
#include "review/review_collector.h"

namespace wl::forms {
namespace {

bool Finished(conversion::Converter::Outcome outcome) {
  return outcome == conversion::Converter::Outcome::kConverted ||
         outcome == conversion::Converter::Outcome::kWriteFailed;
}

}  // namespace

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
  // What the run gives to review is kept as it goes, through the observers the command line
  // writes its rejects and changes from; only when someone will be offered a look at it.
  std::unique_ptr<review::ReviewStore> store;
  std::optional<review::ReviewCollector> collector;
  if (reviewer_) {
    store = std::make_unique<review::ReviewStore>();
    collector.emplace(*store);
    converter_.SetFailureObserver(&*collector);
    converter_.SetSuppliedValueObserver(&*collector);
  }
  converter_.SetResume(resume);
  converter_.SetStopCheck([&stopRequested] { return stopRequested; });
  const conversion::Converter::Result result = RunConversion(converter_, host_, &counters);
  const conversion::Converter::Outcome outcome = result.outcome;
  // Neither the flag, the answer nor the collector outlives this call.
  converter_.SetStopCheck({});
  converter_.SetResume(false);
  converter_.SetFailureObserver(nullptr);
  converter_.SetSuppliedValueObserver(nullptr);
  if (collector && Finished(outcome)) {
    collector->Finish();
    const std::int64_t notStored = RecordsNotStored(result.run);
    if ((notStored > 0 || collector->AnyKept()) &&
        host_.AskYesNo(ReviewQuestion(notStored, collector->Kept(review::ReviewList::kSupplied)),
                       kReviewTitle, host::Icon::kQuestion)) {
      review::RunReview review;
      review.database = databasePath_ ? databasePath_() : std::string();
      review.tables = result.run.tables;
      review.accounted = result.run.accounted;
      review.store = std::move(store);
      reviewer_(std::move(review));
    }
  }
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
