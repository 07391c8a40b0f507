#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace wl::host {

// A host for tests: keeps every call in order so a test can assert the exact sequence
// (for example: yield, pointer to default, then the box). The date, program directory and
// version are settable; hooks let a test act at a yield or when a box is shown. Questions are
// answered from `answers`, first to last; once it is empty, No. Three-way questions are
// answered from `choices`; once it is empty, No as well.
class RecordingHost : public Host {
 public:
  enum class Kind { kMessage, kPointer, kYield, kQuestion };
  struct Call {
    Kind kind;
    std::string text;   // Message, Question
    std::string title;  // Message, Question
    Icon icon = Icon::kInformation;
    host::Pointer pointer = host::Pointer::kDefault;
    friend bool operator==(const Call&, const Call&) = default;
  };

  static Call MessageCall(std::string text, std::string title, Icon icon) {
    return {Kind::kMessage, std::move(text), std::move(title), icon, host::Pointer::kDefault};
  }
  static Call PointerCall(host::Pointer p) {
    return {Kind::kPointer, {}, {}, Icon::kInformation, p};
  }
  static Call QuestionCall(std::string text, std::string title, Icon icon) {
    return {Kind::kQuestion, std::move(text), std::move(title), icon, host::Pointer::kDefault};
  }
  static Call YieldCall() {
    return {Kind::kYield, {}, {}, Icon::kInformation, host::Pointer::kDefault};
  }

  void ShowMessage(std::string_view text, std::string_view title, Icon icon) override;
  bool AskYesNo(std::string_view text, std::string_view title, Icon icon) override;
  Answer AskYesNoCancel(std::string_view text, std::string_view title, Icon icon) override;
  void SetPointer(host::Pointer pointer) override;
  void Yield() override;
  Date Today() override { return today; }
  std::string ProgramDirectory() override { return programDirectory; }
  Version ProgramVersion() override { return version; }

  // Only the message boxes, in order.
  std::vector<Call> Messages() const;
  // Only the questions, in order.
  std::vector<Call> Questions() const;
  // The calls without the yields, which a long run makes by the thousand.
  std::vector<Call> CallsWithoutYields() const;
  int YieldCount() const { return yieldCount_; }
  host::Pointer CurrentPointer() const { return pointer_; }

  std::vector<Call> calls;
  Date today{1998, 3, 15};
  std::string programDirectory = "/opt/wrenlog";
  Version version{1, 0, 0};
  std::deque<bool> answers;  // true for Yes
  std::deque<Answer> choices;
  bool recordYields = true;
  std::function<void()> onYield;
  std::function<void(const Call&)> onMessage;

 private:
  int yieldCount_ = 0;
  host::Pointer pointer_ = host::Pointer::kDefault;
};

}  // namespace wl::host
