/*
 * Centres a window using twip arithmetic. CenterOffset rounds the difference between screen and
 * window sizes, halves it and clamps it to 16 bits. CenterForm converts pixel sizes to twips,
 * turns the offsets back into pixels and moves the window.
 */
#include "forms/center_form.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

#include "forms/twips.h"
#include "platform/host/host.h"

namespace wl::forms {
namespace {

// Ties go to the even neighbour: 2.5 becomes 2, 3.5 becomes 4, and -0.5 becomes 0.
double RoundHalfToEven(double value) {
  double down = std::floor(value);
  double fraction = value - down;
  if (fraction > 0.5) return down + 1;
  if (fraction < 0.5) return down;
  return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

}  // namespace

std::int16_t CenterOffset(double screenTwips, double windowTwips) {
  constexpr double kMin = std::numeric_limits<std::int16_t>::min();
  constexpr double kMax = std::numeric_limits<std::int16_t>::max();
  // Clamp before the conversion to an integer so that no size, however odd, is undefined.
  double whole = RoundHalfToEven(screenTwips - windowTwips);
  whole = std::isnan(whole) ? 0.0 : std::clamp(whole, -1e15, 1e15);
  // Truncating the halved value: a difference of 1001 twips gives 500, and -1001 gives -500.
  auto halved = static_cast<std::int64_t>(whole) / 2;  // C++ division truncates toward zero
  return static_cast<std::int16_t>(std::clamp(static_cast<double>(halved), kMin, kMax));
}

void CenterForm(QWidget& window, host::Host& host) {
  if (!window.isMinimized() && !window.isMaximized()) {
    QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
      // Offsets are added to the screen's own origin, so a window on a second screen is centred on
      // that screen.
      QRect area = screen->geometry();
      QRect outer = window.frameGeometry();
      int left = CenterOffset(area.width() * kTwipsPerPixel, outer.width() * kTwipsPerPixel);
      int top = CenterOffset(area.height() * kTwipsPerPixel, outer.height() * kTwipsPerPixel);
      window.move(area.left() + left / kTwipsPerPixel, area.top() + top / kTwipsPerPixel);
    }
  }
  // Runs even when the window was not moved.
  host.Yield();
}

}  // namespace wl::forms
