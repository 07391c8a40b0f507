#pragma once

#include <QColor>
#include <QRect>

class QLineEdit;
class QPushButton;

namespace wl::forms {

// Text of a disabled display box: grey enough to say "not for typing", dark enough on white
// to read (about 6:1).
inline const QColor kDisabledBoxText(95, 95, 95);
// Caption of a disabled button: grey, embossed with white one pixel down and right.
inline const QColor kDisabledCaption(120, 120, 120);

// The dotted rectangle that marks the focused button, in the button's own coordinates; it is
// drawn with a one-pixel pen over its outline, right and bottom edges included.
QRect FocusMarkRect(const QRect& button);

// The width a caption may take so that it stays clear of the focus mark by a pixel on each
// side, at any scale.
int CaptionRoom(const QRect& button);

// Gives a command button the classic manners: Enter and Return press it while it has the
// focus (as Space does), without making it a default button; a disabled caption is grey with
// a light emboss; the focused button is marked with a dotted rectangle from the start, not
// only once the keyboard has been used.
void MakeClassicButton(QPushButton& button);

// A text box that stays disabled (only the program fills it) but reads as a white box with
// dark text.
void MakeLegibleDisplayBox(QLineEdit& box);

}  // namespace wl::forms
