#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace wl::forms {

// The size of a window whose content is `content` on a screen whose free area (without
// panels) is `area`, the window system adding `frame` around it: the content's own size when
// it fits, else as much as fits (the content then scrolls). Never below one pixel.
QSize FittedSize(QSize content, QSize area, QMargins frame);

// Where a window's outer rectangle `outer` goes so that as much of it as possible lies within
// `area`: unchanged when it is inside already, else moved the least way in; a window larger
// than the area keeps its top-left corner in it, so its title bar stays within reach.
QPoint KeptInside(QRect outer, QRect area);

// The margins the window system draws around a top-level window (none before it is shown).
QMargins FrameMargins(const QWidget& window);

}  // namespace wl::forms
