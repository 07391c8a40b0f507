/*
 * Builds every control of the main window. The window is given a fixed size, and a client widget
 * of the same fixed size sits in a frameless scroll area; a zero-margin layout makes that area
 * fill the window. Each control is created on the client, or on one of its frames, at a rectangle
 * built by TwipsRect. Like controls go into numbered arrays whose object names carry their element
 * number. The two statistics frames are filled from one shared table of rows. Test and Convert
 * start disabled.
 */
#include "forms/main_window_ui.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

#include "forms/artwork.h"
#include "forms/classic_buttons.h"
#include "forms/classic_frame.h"
#include "forms/classic_look.h"
#include "forms/twips.h"

namespace wl::forms {
namespace {

// The point size passed to ClassicFont for the window, the ordinary labels, the counters and the
// button captions.
constexpr double kBodyPoints = 8.25;

// For example, ("lblNumRecs", 5) gives "lblNumRecs_5", the object name of element 5 of that array.
QString Indexed(const char* name, int index) {
  return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

// The label is parented to parent, which then owns it. FitLabel runs last, once the text,
// geometry, font and alignment are all set.
QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text, QRect rect, QFont font,
                  Qt::Alignment align = Qt::AlignLeft) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setGeometry(rect);
  label->setFont(font);
  label->setAlignment(align | Qt::AlignTop);
  FitLabel(*label);
  return label;
}

// Every button gets the same size and only its top-left corner differs. The font is fitted after
// setGeometry because CaptionRoom is measured from the button's rect.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption, int left, int top,
                        const char* tooltip) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setObjectName(QLatin1String(name));
  button->setGeometry(TwipsRect(left, top, 1215, 375));
  // The caption stays inside the dotted focus mark, clear of it, whatever the screen's scale.
  button->setFont(FitFont(ClassicFont(kBodyPoints), button->text(), CaptionRoom(button->rect())));
  button->setToolTip(QString::fromLatin1(tooltip));
  MakeClassicButton(*button);
  return button;
}

// Counters start with no text. autoFillBackground is needed for the white Window colour to be
// painted behind the black text inside the box.
QLabel* MakeCounter(QWidget* parent, int index, QRect rect) {
  auto* counter = new QLabel(parent);
  counter->setObjectName(Indexed("lblNumRecs", index));
  counter->setGeometry(rect);
  counter->setFont(ClassicFont(kBodyPoints));
  counter->setFrameStyle(QFrame::Box | QFrame::Plain);
  counter->setLineWidth(1);
  counter->setIndent(2);
  counter->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QPalette palette = counter->palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  counter->setPalette(palette);
  counter->setAutoFillBackground(true);
  return counter;
}

}  // namespace

void FrmMainUi::SetupUi(QWidget* frmMain) {
  frmMain->setObjectName(QStringLiteral("frmMain"));
  frmMain->setWindowTitle(QStringLiteral("Wrenlog Database Converter"));
  frmMain->setWindowIcon(WindowIcon());
  // The window and the client are both fixed to this size, so the scroll area shows no scroll bars
  // as long as the window keeps it.
  const QSize clientSize(Px(8130), Px(5760));
  frmMain->setFixedSize(clientSize);
  frmMain->setFont(ClassicFont(kBodyPoints));
  SetBackground(*frmMain, kFaceColour);
  QPalette palette = frmMain->palette();
  palette.setColor(QPalette::Button, kFaceColour);
  frmMain->setPalette(palette);

  // The scroll area is parented to the window. The client is created without a parent and handed
  // to setWidget, which makes the area its owner.
  scrollArea = new QScrollArea(frmMain);
  scrollArea->setObjectName(QStringLiteral("frmMainScroll"));
  scrollArea->setFrameShape(QFrame::NoFrame);
  // Tab moves over the buttons alone; the area scrolls the focused one into view by itself.
  scrollArea->setFocusPolicy(Qt::NoFocus);
  client = new QWidget;
  client->setObjectName(QStringLiteral("frmMainClient"));
  client->setFixedSize(clientSize);
  SetBackground(*client, kFaceColour);
  scrollArea->setWidget(client);
  // With zero margins, the scroll area covers the whole window.
  auto* fill = new QVBoxLayout(frmMain);
  fill->setContentsMargins(0, 0, 0, 0);
  fill->addWidget(scrollArea);

  const QFont body = ClassicFont(kBodyPoints);
  const QFont bold = ClassicFont(kBodyPoints, true);

  // The artwork label is refreshed once its geometry is set, then kept in Image1 as a plain QLabel
  // pointer.
  auto* logo = new ArtworkLabel(&ProductLogo, client);
  logo->setObjectName(QStringLiteral("Image1"));
  logo->setGeometry(TwipsRect(180, 210, 2250, 750));
  logo->Refresh();
  Image1 = logo;

  Label1[0] = MakeLabel(client, Indexed("Label1", 0), QStringLiteral("Database Conversion Utility"),
                        TwipsRect(2730, 150, 5115, 465), ClassicFont(18, true));
  Label3 = MakeLabel(client, QStringLiteral("Label3"),
                     QStringLiteral("Made by the Wrenlog developers for Wrenlog 2000 users"),
                     TwipsRect(2730, 570, 4125, 225), body);
  // Starts empty. Right alignment makes the text end at the right edge of its box, at twips 6180 +
  // 1755 = 7935.
  lblVer = MakeLabel(client, QStringLiteral("lblVer"), QString(), TwipsRect(6180, 900, 1755, 255),
                     body, Qt::AlignRight);
  Frame2[0] = MakeRule(client, Indexed("Frame2", 0));
  Frame2[0]->setGeometry(TwipsRect(150, 1140, 7815, 30));
  Label1[1] =
      MakeLabel(client, Indexed("Label1", 1), QStringLiteral("Source (old) Database Directory"),
                TwipsRect(2700, 1380, 3585, 285), bold);

  txtSourceDir = new QLineEdit(client);
  txtSourceDir->setObjectName(QStringLiteral("txtSourceDir"));
  txtSourceDir->setGeometry(TwipsRect(2700, 1620, 5235, 375));
  txtSourceDir->setFont(body);
  txtSourceDir->setEnabled(false);
  MakeLegibleDisplayBox(*txtSourceDir);

  // These tops match the tops of Browse, Test Database and Convert (1620, 2790, 3990), so each
  // "Step n" label sits level with its button.
  const int stepTops[] = {1620, 2790, 3990};
  for (int i = 0; i < 3; ++i) {
    Label2[i] = MakeLabel(client, Indexed("Label2", i), QStringLiteral("Step %1").arg(i + 1),
                          TwipsRect(270, stepTops[i], 885, 345), ClassicFont(13.5));
  }

  const char* frameCaptions[] = {"Source Database Statistics", "Database Conversion Statistics"};
  const int frameTops[] = {2340, 3570};
  struct Row {
    const char* caption;
    QRect captionRect;
    QRect counterRect;
  };
  // These rectangles are relative to the frame, because the labels and counters are parented to
  // it. Each right-aligned caption ends before its counter: 210 + 1725 = 1935 < 1980, and 2910 +
  // 1245 = 4155 < 4170.
  const Row rows[] = {
      {"Vehicle Records:", TwipsRect(210, 360, 1725, 255), TwipsRect(1980, 300, 855, 315)},
      {"Maintenance Records:", TwipsRect(210, 720, 1725, 255), TwipsRect(1980, 660, 855, 315)},
      {"Parts Records:", TwipsRect(2910, 360, 1245, 255), TwipsRect(4170, 300, 855, 315)},
      {"Image Records:", TwipsRect(2910, 720, 1215, 255), TwipsRect(4170, 660, 855, 315)},
  };
  for (int f = 0; f < 2; ++f) {
    auto* frame = new ClassicFrame(QString::fromLatin1(frameCaptions[f]), client);
    frame->setObjectName(Indexed("Frame1", f));
    frame->setGeometry(TwipsRect(2700, frameTops[f], 5235, 1155));
    frame->setFont(bold);
    Frame1[f] = frame;
    // Example: frame 1, row 2 ("Parts Records:") fills Label1[8] and lblNumRecs[6]. That makes
    // conversion counts 4..7 follow test counts 0..3, in the same order of rows.
    for (int r = 0; r < 4; ++r) {
      Label1[2 + 4 * f + r] =
          MakeLabel(frame, Indexed("Label1", 2 + 4 * f + r), QString::fromLatin1(rows[r].caption),
                    rows[r].captionRect, body, Qt::AlignRight);
      lblNumRecs[4 * f + r] = MakeCounter(frame, 4 * f + r, rows[r].counterRect);
    }
  }

  Frame2[1] = MakeRule(client, Indexed("Frame2", 1));
  Frame2[1]->setGeometry(TwipsRect(150, 4950, 7815, 30));

  cmdBrowse = MakeButton(client, "cmdBrowse", "Browse", 1200, 1620,
                         "Browse Disk for Original Wrenlog Directory");
  cmdTest = MakeButton(client, "cmdTest", "Test Database", 1200, 2790,
                       "Verify Database is Functioning Properly");
  cmdConvert = MakeButton(client, "cmdConvert", "Convert", 1200, 3990,
                          "Load Original Records into Your New Wrenlog 2000 Database");
  cmdClose = MakeButton(client, "cmdClose", "Close", 6720, 5190, "That's It!");
  // At first only Browse and Close can be clicked.
  cmdTest->setEnabled(false);
  cmdConvert->setEnabled(false);

  // Only the buttons take the focus; the text box follows them in the order but is disabled.
  QWidget::setTabOrder(cmdBrowse, cmdTest);
  QWidget::setTabOrder(cmdTest, cmdConvert);
  QWidget::setTabOrder(cmdConvert, cmdClose);
  // The disabled text box comes last, after Close.
  QWidget::setTabOrder(cmdClose, txtSourceDir);
  // Browse, first in the tab order, is given the focus.
  cmdBrowse->setFocus();
}

}  // namespace wl::forms
