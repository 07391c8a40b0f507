#pragma once

#include <chrono>

#include "platform/host/host.h"

class QWidget;

namespace wl::host {

// The host of the desktop window: Qt message boxes, the application-wide override cursor,
// and QApplication's event processing. REQUIRES: a QApplication exists.
class QtHost : public Host {
 public:
  // Message boxes are parented to the given window when there is one.
  explicit QtHost(QWidget* parent = nullptr) : parent_(parent) {}
  void SetParentWindow(QWidget* parent) { parent_ = parent; }

  void ShowMessage(std::string_view text, std::string_view title, Icon icon) override;
  bool AskYesNo(std::string_view text, std::string_view title, Icon icon) override;
  Answer AskYesNoCancel(std::string_view text, std::string_view title, Icon icon) override;
  void SetPointer(Pointer pointer) override;
  void Yield() override;
  Date Today() override { return LocalToday(); }
  std::string ProgramDirectory() override { return ExecutableDirectory(); }
  Version ProgramVersion() override { return BuildVersion(); }

 private:
  QWidget* BoxOwner() const;

  QWidget* parent_;
  bool hourglass_ = false;
  std::chrono::steady_clock::time_point lastYield_{};
};

}  // namespace wl::host
