#pragma once

#include <QObject>

class QEvent;

namespace wl::forms {

// Keeps one press to one action, for the whole application while it exists:
// - an auto-repeated key that presses or dismisses buttons (Return, Enter, Space, Select,
//   Escape) is dropped wherever it is going, so a held key acts once and a box that comes up
//   while the key is still held stays up until the key is pressed again;
// - DropQueuedInput lets the events waiting at the end of a step run while dropping the
//   presses among them, so input given while the step could not take it does not start
//   another step afterwards.
//
// REQUIRES: a QApplication exists; used on the user-interface thread only.
class InputGate : public QObject {
 public:
  explicit InputGate(QObject* parent = nullptr);
  ~InputGate() override;
  InputGate(const InputGate&) = delete;
  InputGate& operator=(const InputGate&) = delete;

  // Delivers what is waiting now, dropping key presses, mouse presses and wheel turns on the
  // way. Releases still reach their widgets, so that nothing is left held down. A window that
  // a delivered event opens modally takes its input as usual.
  void DropQueuedInput();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int drainLevel_ = -1;  // the event loop level being drained; -1 when none is
  int dropped_ = 0;
};

}  // namespace wl::forms
