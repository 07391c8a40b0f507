#include "forms/screen_fit.h"

#include <QWidget>
#include <algorithm>

namespace wl::forms {

QSize FittedSize(QSize content, QSize area, QMargins frame) {
  const QSize room = area.shrunkBy(frame).expandedTo(QSize(1, 1));
  return content.boundedTo(room);
}

QPoint KeptInside(QRect outer, QRect area) {
  // Right and bottom first, so that the top-left corner wins when the window is too big.
  int left = std::min(outer.left(), area.right() + 1 - outer.width());
  int top = std::min(outer.top(), area.bottom() + 1 - outer.height());
  left = std::max(left, area.left());
  top = std::max(top, area.top());
  return {left, top};
}

QMargins FrameMargins(const QWidget& window) {
  const QRect outer = window.frameGeometry();
  const QRect inner = window.geometry();
  return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
          outer.bottom() - inner.bottom()};
}

}  // namespace wl::forms
