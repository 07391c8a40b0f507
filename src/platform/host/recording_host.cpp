/*
 * Appends every box, question, pointer change and yield to `calls` in the order made, and answers
 * questions from the fronts of the two queues. The filters copy subsets of `calls` and keep their
 * recorded order.
 */
#include "platform/host/recording_host.h"

namespace wl::host {

void RecordingHost::ShowMessage(std::string_view text, std::string_view title, Icon icon) {
  calls.push_back(MessageCall(std::string(text), std::string(title), icon));
  // The hook runs after the call is appended, so it sees the whole sequence up to and including
  // this box.
  if (onMessage) onMessage(calls.back());
}

bool RecordingHost::AskYesNo(std::string_view text, std::string_view title, Icon icon) {
  calls.push_back(QuestionCall(std::string(text), std::string(title), icon));
  // An empty queue answers No and consumes nothing.
  if (answers.empty()) return false;
  const bool yes = answers.front();
  answers.pop_front();
  return yes;
}

Answer RecordingHost::AskYesNoCancel(std::string_view text, std::string_view title, Icon icon) {
  calls.push_back(QuestionCall(std::string(text), std::string(title), icon));
  // As with yes/no questions, an empty queue gives No, not Cancel.
  if (choices.empty()) return Answer::kNo;
  const Answer choice = choices.front();
  choices.pop_front();
  return choice;
}

void RecordingHost::SetPointer(host::Pointer pointer) {
  pointer_ = pointer;
  calls.push_back(PointerCall(pointer));
}

void RecordingHost::Yield() {
  // The count rises even when recordYields is off, so YieldCount stays exact while `calls` stays
  // short.
  ++yieldCount_;
  if (recordYields) calls.push_back(YieldCall());
  if (onYield) onYield();
}

std::vector<RecordingHost::Call> RecordingHost::Messages() const {
  std::vector<Call> out;
  for (const auto& c : calls)
    if (c.kind == Kind::kMessage) out.push_back(c);
  return out;
}

std::vector<RecordingHost::Call> RecordingHost::Questions() const {
  std::vector<Call> out;
  for (const auto& c : calls)
    if (c.kind == Kind::kQuestion) out.push_back(c);
  return out;
}

std::vector<RecordingHost::Call> RecordingHost::CallsWithoutYields() const {
  std::vector<Call> out;
  for (const auto& c : calls)
    if (c.kind != Kind::kYield) out.push_back(c);
  return out;
}

}  // namespace wl::host
