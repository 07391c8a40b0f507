/*
 * Paints an etched box whose top edge lies half a font height down, then draws the title over a
 * patch of window colour so the top line breaks around it.
 */
#include "forms/classic_frame.h"

#include <QFontMetrics>
#include <QPainter>

namespace wl::forms {

void ClassicFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QFontMetrics metrics(font());
  const int middle = metrics.height() / 2;
  // The top edge at half the font height runs through the caption's middle; the -1 keeps the white
  // line inside the widget.
  const QRect box = rect().adjusted(0, middle, -1, -1);
  // An etched line is a grey line with a white one beside it.
  p.setPen(QColor(128, 128, 128));
  p.drawRect(box.adjusted(0, 0, -1, -1));
  p.setPen(Qt::white);
  p.drawRect(box.adjusted(1, 1, 0, 0));

  if (title().isEmpty()) return;
  constexpr int kIndent = 6;
  constexpr int kPad = 2;
  // The patch is the title's width plus 2 pixels each side, 6 pixels from the left.
  const QRect caption(kIndent, 0, metrics.horizontalAdvance(title()) + 2 * kPad, metrics.height());
  p.fillRect(caption, palette().color(QPalette::Window));
  p.setPen(
      palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  p.drawText(caption, Qt::AlignCenter | Qt::TextSingleLine, title());
}

}  // namespace wl::forms
