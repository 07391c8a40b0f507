#pragma once

#include <QGroupBox>

namespace wl::forms {

// A frame with a caption in the classic manner: an etched box whose top line runs through
// the middle of the caption, the caption set in from the left on the window's own colour.
// Its children keep the frame's top left corner as their origin.
class ClassicFrame : public QGroupBox {
  Q_OBJECT
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace wl::forms
