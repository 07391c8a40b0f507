#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace wl::forms {

// The classic 3-D face colour of the main window and of every button.
inline const QColor kFaceColour(212, 208, 200);
// The directory chooser's own light grey.
inline const QColor kChooserGrey(192, 192, 192);

// The windows' face in the given size: "MS Sans Serif" where it is installed, else a narrow
// sans serif from Debian's packages. Sizes are in points at 96 dots per inch (8.25 points is
// 11 pixels); the font is sized in pixels so that the layout does not depend on the screen.
QFont ClassicFont(double points, bool bold = false);

// The family ClassicFont chose, for the tests and the screenshot notes.
QString ClassicFamily();

// The font, narrowed (and, as a last resort, made smaller) until the text fits the given
// width in pixels. Keeps the font unchanged when it fits already.
QFont FitFont(QFont font, const QString& text, int width);

// Gives a label the font that fits its text into the label's own width less the margin.
void FitLabel(QLabel& label, int margin = 0);

// A frame without caption drawn as an etched horizontal rule over its whole rectangle.
QFrame* MakeRule(QWidget* parent, const QString& name);

// Paints a widget's background in a solid colour.
void SetBackground(QWidget& widget, const QColor& colour);

}  // namespace wl::forms
