#include "forms/classic_buttons.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>

namespace wl::forms {
namespace {

// The application's own style for the command buttons, with two marks of the classic look:
// a disabled caption etched (grey over a white copy one pixel down and right), and a dotted
// rectangle inside the button that has the focus, shown whether or not the keyboard has been
// used yet.
class ClassicButtonStyle : public QProxyStyle {
 public:
  void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                    bool enabled, const QString& text,
                    QPalette::ColorRole textRole) const override {
    if (!enabled && !text.isEmpty()) {
      painter->save();
      painter->setPen(palette.color(QPalette::Disabled, QPalette::Light));
      painter->drawText(rect.translated(1, 1), flags, text);
      painter->restore();
    }
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
  }

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_PushButton || !(option->state & State_HasFocus)) return;
    painter->save();
    QPen dots(option->palette.color(QPalette::ButtonText), 1, Qt::DotLine);
    painter->setPen(dots);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(FocusMarkRect(option->rect));
    painter->restore();
  }
};

QStyle* SharedButtonStyle() {
  // One instance for every button, owned by the application so it goes with it.
  static QPointer<QStyle> style;
  if (style.isNull()) {
    style = new ClassicButtonStyle;
    style->setParent(QCoreApplication::instance());
  }
  return style.data();
}

// Presses the button it watches on Enter or Return, as the original's platform did.
class EnterPresses : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button == nullptr || !button->isEnabled()) return false;
    // A held key presses once, as a held Space does.
    if (!key->isAutoRepeat()) button->click();
    return true;
  }
};

}  // namespace

QRect FocusMarkRect(const QRect& button) {
  return button.adjusted(4, 4, -5, -5);
}

int CaptionRoom(const QRect& button) {
  // Inside the mark's outline (one pixel each side) and a clear pixel beside each.
  const QRect mark = FocusMarkRect(button);
  return mark.width() + 1 - 2 - 2;
}

void MakeClassicButton(QPushButton& button) {
  button.setAutoDefault(false);
  button.setDefault(false);
  button.setStyle(SharedButtonStyle());
  QPalette palette = button.palette();
  palette.setColor(QPalette::Disabled, QPalette::ButtonText, kDisabledCaption);
  palette.setColor(QPalette::Disabled, QPalette::Light, Qt::white);
  button.setPalette(palette);
  button.installEventFilter(new EnterPresses(&button));
}

void MakeLegibleDisplayBox(QLineEdit& box) {
  QPalette palette = box.palette();
  palette.setColor(QPalette::Disabled, QPalette::Base, Qt::white);
  palette.setColor(QPalette::Disabled, QPalette::Text, kDisabledBoxText);
  box.setPalette(palette);
}

}  // namespace wl::forms
