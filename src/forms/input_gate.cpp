#include "forms/input_gate.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QThread>

namespace wl::forms {
namespace {

bool PressesOrDismisses(int key) {
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Escape:
      return true;
    default:
      return false;
  }
}

// The events that DropQueuedInput drops.
bool IsPress(const QEvent& event) {
  switch (event.type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
      return true;
    default:
      return false;
  }
}

int LoopLevel() {
  return QThread::currentThread()->loopLevel();
}

// Input from the window system reaches a widget in two hops (read from the display, then
// delivered), so one pass over the queue may only move it along. Passes go on while they
// still find presses, up to this many: a person cannot keep the queue full for longer.
constexpr int kMaxDrainPasses = 8;

}  // namespace

InputGate::InputGate(QObject* parent) : QObject(parent) {
  QCoreApplication::instance()->installEventFilter(this);
}

InputGate::~InputGate() {
  if (QCoreApplication::instance() != nullptr)
    QCoreApplication::instance()->removeEventFilter(this);
}

bool InputGate::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->isAutoRepeat() && PressesOrDismisses(key->key())) return true;
  }
  // A modal window opened from a drained event runs a loop of its own, and takes its input.
  if (drainLevel_ >= 0 && drainLevel_ == LoopLevel() && IsPress(*event)) {
    ++dropped_;
    return true;
  }
  return QObject::eventFilter(watched, event);
}

void InputGate::DropQueuedInput() {
  const int outer = drainLevel_;
  drainLevel_ = LoopLevel();
  for (int pass = 0; pass < kMaxDrainPasses; ++pass) {
    const int before = dropped_;
    QCoreApplication::processEvents();
    if (pass > 0 && dropped_ == before) break;
  }
  drainLevel_ = outer;
}

}  // namespace wl::forms
