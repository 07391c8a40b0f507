#pragma once

#include <QRect>

namespace wl::forms {

// The windows were laid out in twips (1440 to the inch); at 96 dots per inch a pixel is 15.
inline constexpr int kTwipsPerPixel = 15;

constexpr int Px(int twips) {
  return twips / kTwipsPerPixel;
}

// A control's rectangle from its left, top, width and height in twips.
inline QRect TwipsRect(int left, int top, int width, int height) {
  return QRect(Px(left), Px(top), Px(width), Px(height));
}

}  // namespace wl::forms
