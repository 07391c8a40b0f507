#pragma once

#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QSize>

namespace wl::forms {

// The pictures of the two windows, drawn at run time so that the program ships no image
// files: the product logo of the main window, the window icon, and the chooser's folder.
// A picture is drawn for a screen's device pixel ratio: `size` logical pixels, size * ratio
// device pixels, so it is as sharp at 1.5 or 2 as at 1.
QPixmap ProductLogo(QSize size, qreal devicePixelRatio = 1.0);
QIcon WindowIcon();
QPixmap ChooserPicture(QSize size, qreal devicePixelRatio = 1.0);

// A label that shows one of the pictures above at its own size, drawn again for the device
// pixel ratio of the screen it is on rather than scaled.
class ArtworkLabel : public QLabel {
 public:
  using Painter = QPixmap (*)(QSize, qreal);
  ArtworkLabel(Painter painter, QWidget* parent) : QLabel(parent), painter_(painter) {}

  // Draws the picture for the label's size and ratio when the shown one does not fit them.
  void Refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  Painter painter_;
};

}  // namespace wl::forms
