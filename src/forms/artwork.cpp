/*
 * Draws the program's pictures with QPainter at run time instead of loading files. ProductLogo and
 * ChooserPicture each start from a transparent canvas sized for the screen's device pixel ratio,
 * and WindowIcon paints one square pixmap per icon size. All three paint the same spanner shape,
 * which is rotated about its box's centre. ArtworkLabel holds one of these painter functions and
 * calls it again whenever its shown pixmap no longer matches its size or ratio, checking before
 * every paint and after every resize.
 */
#include "forms/artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "forms/classic_look.h"

namespace wl::forms {
namespace {

const QColor kDeepBlue(24, 58, 112);
const QColor kSteel(196, 204, 214);
const QColor kAmber(236, 168, 40);

// An open-ended spanner lying from the lower left to the upper right of the box.
void DrawSpanner(QPainter& p, const QRectF& box, const QColor& colour) {
  p.save();
  p.translate(box.center());
  // With y pointing down, -45 degrees turns the shaft's axis so that it runs from lower left to
  // upper right on screen.
  p.rotate(-45);
  // Sizes follow the box's shorter side: a 40-pixel box gives a spanner 50 long, an 8-pixel shaft
  // and 18-pixel heads.
  const double len = std::min(box.width(), box.height()) * 1.25;
  const double shaft = len * 0.16;
  const double head = len * 0.36;
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  // The shaft spans from one head's centre to the other's, ±(len/2 - head/2); for len 50 that is
  // -16 to 16.
  p.drawRoundedRect(QRectF(-len / 2 + head / 2, -shaft / 2, len - head, shaft), shaft / 3,
                    shaft / 3);
  for (double end : {-len / 2 + head / 2, len / 2 - head / 2}) {
    QPainterPath jaw;
    jaw.addEllipse(QPointF(end, 0), head / 2, head / 2);
    QPainterPath mouth;
    double dir = end < 0 ? -1 : 1;
    // The mouth starts 5% of a head past the head's centre and reaches 60% of a head outward,
    // beyond the 50% radius, so each jaw opens away from the shaft.
    mouth.addRect(QRectF(end + dir * head * 0.05 - (dir < 0 ? head * 0.6 : 0), -head * 0.17,
                         head * 0.6, head * 0.34));
    p.drawPath(jaw.subtracted(mouth));
  }
  p.restore();
}

// A transparent pixmap of `size` logical pixels for the given ratio.
QPixmap Canvas(QSize size, qreal devicePixelRatio) {
  // A zero or negative ratio is treated as 1.
  const qreal ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  // Device pixels are rounded: 100 by 30 at a ratio of 1.5 gives 150 by 45.
  QPixmap pixmap(QSize(qRound(size.width() * ratio), qRound(size.height() * ratio)));
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  return pixmap;
}

}  // namespace

void ArtworkLabel::Refresh() {
  const QPixmap shown = pixmap();
  const qreal ratio = devicePixelRatioF();
  // Redraws only when nothing is shown yet, or when the ratio or logical size has changed since
  // the last draw.
  if (!shown.isNull() && shown.devicePixelRatio() == ratio &&
      shown.deviceIndependentSize().toSize() == size()) {
    return;
  }
  setPixmap(painter_(size(), ratio));
}

void ArtworkLabel::paintEvent(QPaintEvent* event) {
  // The ratio changes when the window moves to another screen; Qt has no event for it here.
  Refresh();
  QLabel::paintEvent(event);
}

void ArtworkLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  Refresh();
}

QPixmap ProductLogo(QSize size, qreal devicePixelRatio) {
  QPixmap pixmap = Canvas(size, devicePixelRatio);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // The half-pixel inset puts the one-pixel border on whole device pixels.
  QRectF box(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
  QLinearGradient sky(box.topLeft(), box.bottomLeft());
  sky.setColorAt(0, kDeepBlue.lighter(135));
  sky.setColorAt(1, kDeepBlue);
  p.setPen(QPen(kDeepBlue.darker(150), 1));
  p.setBrush(sky);
  p.drawRoundedRect(box, 6, 6);

  // The spanner sits in a square 6 pixels in from the top left: for a 40-pixel height that square
  // is 28 pixels, and the text starts at x 40.
  const double side = size.height() - 12.0;
  DrawSpanner(p, QRectF(6, 6, side, side), kAmber);

  QFont word(QStringLiteral("DejaVu Sans"));
  word.setBold(true);
  word.setItalic(true);
  // The name takes two fifths of the height, at least 8 pixels: 16 pixels for a 40-pixel logo.
  word.setPixelSize(std::max(8, size.height() * 2 / 5));
  p.setFont(word);
  p.setPen(Qt::white);
  QRectF text(side + 12, 4, size.width() - side - 16, size.height() * 0.62);
  p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Wrenlog"));
  QFont tag = word;
  tag.setBold(false);
  tag.setItalic(false);
  tag.setPixelSize(std::max(6, size.height() / 5));
  const QString motto = QStringLiteral("vehicle maintenance log");
  const QRectF mottoBox(side + 13, size.height() * 0.6, size.width() - side - 16,
                        size.height() * 0.3);
  // The motto is narrowed, or made smaller, until it fits its box.
  p.setFont(FitFont(tag, motto, static_cast<int>(mottoBox.width())));
  p.setPen(kSteel);
  p.drawText(mottoBox, Qt::AlignLeft | Qt::AlignVCenter, motto);
  return pixmap;
}

QIcon WindowIcon() {
  QIcon icon;
  // Each size is drawn on its own, so small icons are not scaled down from a large one.
  for (int side : {16, 24, 32, 48, 64, 128, 256}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kDeepBlue);
    p.drawRoundedRect(QRectF(0, 0, side, side), side / 6.0, side / 6.0);
    DrawSpanner(p, QRectF(side * 0.12, side * 0.12, side * 0.76, side * 0.76), kAmber);
    // Painting is ended before the pixmap is added to the icon.
    p.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

QPixmap ChooserPicture(QSize size, qreal devicePixelRatio) {
  QPixmap pixmap = Canvas(size, devicePixelRatio);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  const double w = size.width();
  const double h = size.height();
  // A manila folder with its tab, and the spanner of the logo in front of it.
  p.setPen(QPen(QColor(150, 110, 30), 1));
  p.setBrush(QColor(240, 200, 90));
  QPainterPath folder;
  // The outline runs along the back panel's top, up to its tab, then down around the body.
  folder.moveTo(w * 0.05, h * 0.25);
  folder.lineTo(w * 0.38, h * 0.25);
  folder.lineTo(w * 0.46, h * 0.33);
  folder.lineTo(w * 0.95, h * 0.33);
  folder.lineTo(w * 0.95, h * 0.85);
  folder.lineTo(w * 0.05, h * 0.85);
  folder.closeSubpath();
  p.drawPath(folder);
  p.setBrush(QColor(250, 222, 130));
  // A lighter front panel covers the lower part of the folder.
  p.drawRect(QRectF(w * 0.05, h * 0.42, w * 0.9, h * 0.43));
  DrawSpanner(p, QRectF(w * 0.3, h * 0.38, w * 0.5, h * 0.5), kDeepBlue);
  return pixmap;
}

}  // namespace wl::forms
