/*
 * Supplies the classic fonts and a few frame helpers. The family is chosen once from the installed
 * fonts. Sizes in points are turned into pixels at 96 per inch. FitFont first narrows and then
 * shrinks a font until the text fits a width.
 */
#include "forms/classic_look.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QWidget>
#include <cmath>

namespace wl::forms {

QString ClassicFamily() {
  // Chosen once, matching case-insensitively and preferring the first name; "Sans Serif" is used
  // when neither name is installed.
  static const QString kFamily = [] {
    const QStringList installed = QFontDatabase::families();
    for (const char* name : {"MS Sans Serif", "DejaVu Sans"}) {
      if (installed.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) {
        return QString::fromLatin1(name);
      }
    }
    return QString::fromLatin1("Sans Serif");
  }();
  return kFamily;
}

QFont ClassicFont(double points, bool bold) {
  QFont font(ClassicFamily());
  // 8.25 points gives 11 pixels, and 9 points gives 12.
  font.setPixelSize(static_cast<int>(std::lround(points * 96.0 / 72.0)));
  font.setBold(bold);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QFont FitFont(QFont font, const QString& text, int width) {
  auto fits = [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(text) <= width; };
  // A zero or negative width returns the font unchanged.
  if (width <= 0 || fits(font)) return font;
  // Narrow the face first: a condensed cut reads better than a smaller size. Below three
  // quarters of the width the letters start to crowd, so the size gives way from there.
  for (int stretch = 99; stretch >= 75; --stretch) {
    font.setStretch(stretch);
    if (fits(font)) return font;
  }
  // Stops at 6 pixels even if the text is still too wide, keeping the 75 stretch.
  while (font.pixelSize() > 6 && !fits(font))
    font.setPixelSize(font.pixelSize() - 1);
  return font;
}

void FitLabel(QLabel& label, int margin) {
  label.setFont(FitFont(label.font(), label.text(), label.width() - margin));
}

QFrame* MakeRule(QWidget* parent, const QString& name) {
  auto* rule = new QFrame(parent);
  rule->setObjectName(name);
  rule->setFrameShape(QFrame::HLine);
  rule->setFrameShadow(QFrame::Sunken);
  return rule;
}

void SetBackground(QWidget& widget, const QColor& colour) {
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Window, colour);
  widget.setPalette(palette);
  // Without auto-fill the Window colour in the palette would not be painted behind the widget.
  widget.setAutoFillBackground(true);
}

}  // namespace wl::forms
