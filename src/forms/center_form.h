#pragma once

#include <cstdint>

class QWidget;

namespace wl::host {
class Host;
}

namespace wl::forms {

// Where a window of the given outer size goes on a screen of the given size, all in twips:
// the difference is rounded to a whole number (halves to the even neighbour) and then halved
// with the fraction dropped. The arithmetic is done wide so that a large screen cannot
// overflow it; the result is kept within the 16-bit range the window position allows.
std::int16_t CenterOffset(double screenTwips, double windowTwips);

// Moves a top-level window to the middle of its screen, keeping its size; a minimised or
// maximised window stays where it is. Lets the waiting window events run in either case.
void CenterForm(QWidget& window, host::Host& host);

}  // namespace wl::forms
