#pragma once

#include <QString>
#include <array>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace wl::forms {

// The controls of the main window, named as the window's own code names them; an array of
// like controls keeps its element numbers (object names "Label1_0", "lblNumRecs_4", ...).
// The widgets belong to the window they were built on.
struct FrmMainUi {
  // The window's client area holds every control; it lies in a frameless scroll area that
  // shows scroll bars only when the window is made smaller than it (a small or magnified
  // screen).
  QScrollArea* scrollArea = nullptr;
  QWidget* client = nullptr;
  QLabel* Image1 = nullptr;
  std::array<QLabel*, 10> Label1{};  // 0 title, 1 directory caption, 2..9 counter captions
  std::array<QLabel*, 3> Label2{};   // "Step 1" to "Step 3"
  QLabel* Label3 = nullptr;          // the maker's notice
  QLabel* lblVer = nullptr;
  std::array<QFrame*, 2> Frame2{};      // the two horizontal rules
  std::array<QGroupBox*, 2> Frame1{};   // the two statistics frames
  std::array<QLabel*, 8> lblNumRecs{};  // 0..3 test counts, 4..7 conversion counts
  QLineEdit* txtSourceDir = nullptr;
  QPushButton* cmdBrowse = nullptr;
  QPushButton* cmdTest = nullptr;
  QPushButton* cmdConvert = nullptr;
  QPushButton* cmdClose = nullptr;

  // Builds every control on the window at its place, with its caption, font, tooltip,
  // initial enabled state and tab order, and sizes the window to its client area.
  void SetupUi(QWidget* frmMain);
};

}  // namespace wl::forms
