// One press, one action: a held key, and input given while a step runs, start nothing more
// than the one step; a press given after the step still works.
#include "forms/input_gate.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <functional>

#include "forms/host_presentation.h"
#include "forms/main_window.h"
#include "forms_test_support.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "platform/host/recording_host.h"

namespace wl::forms {
namespace {

using testing::FakeConversion;
using testing::FakeEngine;
using testing::WhenModal;

// A key as the window system delivers it: to the focus widget of the given window, or nowhere
// when a modal window blocks it.
void SystemKey(QWidget& window, QEvent::Type type, Qt::Key key, bool autoRepeat) {
  qt_handleKeyEvent(window.windowHandle(), type, key, Qt::NoModifier, QString(), autoRepeat);
}

// Holds the key down: the window system repeats it as pairs of release and press, both marked.
void Repeat(QWidget& window, Qt::Key key, int times) {
  for (int i = 0; i < times; ++i) {
    SystemKey(window, QEvent::KeyRelease, key, true);
    SystemKey(window, QEvent::KeyPress, key, true);
  }
}

class InputGateTest : public ::testing::Test {
 protected:
  InputGateTest() : window_(host_, files_, conversion_) {
    window_.ui.cmdConvert->setEnabled(true);
    window_.show();
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    window_.ui.cmdConvert->setFocus();
  }

  QPushButton& Convert() { return *window_.ui.cmdConvert; }

  FakeEngine engine_;
  host::RecordingHost host_;
  HostFileSetReports reports_{host_};
  legacy::Gateway gateway_{&FakeEngine::Entry};
  legacy::LegacyFileSet files_{gateway_, reports_};
  FakeConversion conversion_;
  MainWindow window_;
};

TEST_F(InputGateTest, AHeldKeyConvertsOnceAndLeavesTheSummaryUpUntilPressedAgain) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Space");
    conversion_.runs = 0;
    // The run ends with a modal box, as the real summary does.
    conversion_.onRow = [this](int row) {
      if (row != conversion_.rows - 1) return;
      QMessageBox summary(QMessageBox::Information, QStringLiteral("Summary"),
                          QStringLiteral("Converted."), QMessageBox::Ok, &window_);
      summary.exec();
    };
    bool upWhileHeld = false;
    bool closedByTheNextPress = false;
    WhenModal([&](QWidget* box) {
      if (!QTest::qWaitForWindowActive(box)) ADD_FAILURE() << "the box never became active";
      Repeat(*box, key, 10);
      upWhileHeld = box->isVisible();
      SystemKey(*box, QEvent::KeyRelease, key, false);
      SystemKey(*box, QEvent::KeyPress, key, false);
      SystemKey(*box, QEvent::KeyRelease, key, false);
      closedByTheNextPress = !box->isVisible();
      if (box->isVisible()) box->close();  // never leave a test waiting
    });
    SystemKey(window_, QEvent::KeyPress, key, false);
    Repeat(window_, key, 3);  // a Space press clicks on its release
    SystemKey(window_, QEvent::KeyRelease, key, false);
    // The key is still held when the step has ended; its repeats reach the window again.
    Repeat(window_, key, 10);
    SystemKey(window_, QEvent::KeyRelease, key, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(conversion_.runs, 1);
    EXPECT_TRUE(upWhileHeld);
    EXPECT_TRUE(closedByTheNextPress);
  }
}

// Events posted to the button stand for input the window system delivers only after the step:
// the step does not yield to let it through.
void PostClick(QPushButton& button) {
  const QPointF centre = QRectF(button.rect()).center();
  const QPointF global = button.mapToGlobal(centre);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QCoreApplication::postEvent(
        &button, new QMouseEvent(type, centre, global, Qt::LeftButton,
                                 type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                 Qt::NoModifier));
  }
}

void PostKey(QPushButton& button, Qt::Key key) {
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
    QCoreApplication::postEvent(&button, new QKeyEvent(type, key, Qt::NoModifier));
}

TEST_F(InputGateTest, InputQueuedDuringAStepStartsNoOtherStepAfterIt) {
  const std::function<void(QPushButton&)> queued[] = {
      [](QPushButton& b) { PostClick(b); },
      [](QPushButton& b) { PostKey(b, Qt::Key_Return); },
      [](QPushButton& b) { PostKey(b, Qt::Key_Space); },
  };
  for (std::size_t i = 0; i < std::size(queued); ++i) {
    SCOPED_TRACE(i);
    conversion_.runs = 0;
    conversion_.onRow = [&](int row) {
      if (row == 1) queued[i](Convert());
    };
    Convert().click();
    for (int n = 0; n < 3; ++n)
      QCoreApplication::processEvents();
    EXPECT_EQ(conversion_.runs, 1);
    EXPECT_FALSE(Convert().isDown());
    // A press given after the step still converts.
    conversion_.onRow = nullptr;
    QTest::keyClick(&Convert(), Qt::Key_Return);
    EXPECT_EQ(conversion_.runs, 2);
  }
}

TEST_F(InputGateTest, AButtonPressedDuringAStepComesUpWithoutAClick) {
  struct Hold {
    const char* name;
    std::function<void(QPushButton&)> press;
    std::function<void(QPushButton&)> release;
  };
  const Hold holds[] = {
      {"mouse", [](QPushButton& b) { QTest::mousePress(&b, Qt::LeftButton); },
       [](QPushButton& b) { QTest::mouseRelease(&b, Qt::LeftButton); }},
      {"Space", [](QPushButton& b) { QTest::keyPress(&b, Qt::Key_Space); },
       [](QPushButton& b) { QTest::keyRelease(&b, Qt::Key_Space); }},
  };
  for (const Hold& hold : holds) {
    SCOPED_TRACE(hold.name);
    conversion_.runs = 0;
    bool down = false;
    conversion_.onRow = [&](int row) {
      if (row != 1) return;
      hold.press(Convert());
      down = Convert().isDown();
    };
    Convert().click();
    ASSERT_TRUE(down) << "the press did not reach the button during the step";
    hold.release(Convert());
    QCoreApplication::processEvents();
    EXPECT_EQ(conversion_.runs, 1);
  }
}

// Counts the key events that reach the object it watches.
class KeyCounter : public QObject {
 public:
  int keys = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    keys += event->type() == QEvent::KeyPress ? 1 : 0;
    return false;
  }
};

TEST(InputGate, OnlyTheKeysThatPressButtonsLoseTheirRepeats) {
  InputGate gate;
  QPushButton button;
  KeyCounter counter;
  button.installEventFilter(&counter);
  const std::pair<Qt::Key, int> cases[] = {
      {Qt::Key_Down, 1},  // a list scrolls while an arrow is held
      {Qt::Key_Tab, 1},   {Qt::Key_Return, 0}, {Qt::Key_Enter, 0},
      {Qt::Key_Space, 0}, {Qt::Key_Escape, 0},
  };
  for (const auto& [key, reaching] : cases) {
    counter.keys = 0;
    QKeyEvent repeated(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&button, &repeated);
    QKeyEvent first(QEvent::KeyPress, key, Qt::NoModifier, QString(), false);
    QCoreApplication::sendEvent(&button, &first);
    EXPECT_EQ(counter.keys, reaching + 1) << key;
  }
}

}  // namespace
}  // namespace wl::forms
