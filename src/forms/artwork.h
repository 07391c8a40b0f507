#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

namespace wl::forms {

// The pictures of the two windows, drawn at run time so that the program ships no image
// files: the product logo of the main window, the window icon, and the chooser's folder.
QPixmap ProductLogo(QSize size);
QIcon WindowIcon();
QPixmap ChooserPicture(QSize size);

}  // namespace wl::forms
