// The directory chooser: its controls, the paint and change handlers, OK and Cancel, and the
// drive that cannot be read.
#include "forms/path_dialog.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "forms/directory_list.h"
#include "forms/drive_list.h"
#include "forms_test_support.h"
#include "platform/host/recording_host.h"

namespace wl::forms {
namespace {

using host::Icon;
using host::Pointer;
using host::RecordingHost;
using testing::TempDir;

class PathDialogTest : public ::testing::Test {
 protected:
  // Builds a dialog over the given volumes, by default only the root with an empty label, then
  // clears the recorded host calls so that each test sees only the calls it causes itself.
  std::unique_ptr<PathDialog> Make(std::vector<Volume> volumes = {{"/", ""}}) {
    auto dialog = std::make_unique<PathDialog>(host_, target_, std::move(volumes));
    host_.calls.clear();
    return dialog;
  }

  RecordingHost host_;
  // The text box starts as "before" so that a test can tell whether the dialog wrote to it.
  QLineEdit target_{QStringLiteral("before")};
  TempDir dir_;
};

TEST_F(PathDialogTest, EveryControlSitsAtItsPlace) {
  // A host of its own, because Make clears the calls of the load that this test checks.
  RecordingHost loadHost;
  PathDialog dialog(loadHost, target_, {{"/", ""}});
  EXPECT_EQ(loadHost.calls, std::vector{RecordingHost::YieldCall()});  // the load centres it
  EXPECT_EQ(dialog.objectName(), "frmPathDialog");
  EXPECT_EQ(dialog.size(), QSize(331, 282));
  EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(192, 192, 192));
  struct Placed {
    const char* name;
    QRect rect;
    const char* text;
  };
  // Each control's object name, geometry and caption; nullptr means no caption is checked.
  const Placed placed[] = {
      {"Image1", {10, 10, 32, 32}, nullptr},
      {"SSFrame1", {54, 24, 267, 2}, nullptr},
      {"Label1_3", {8, 48, 127, 19}, "Current Directory:"},
      {"cstCurrentDir", {10, 68, 311, 21}, nullptr},
      {"Dir1", {10, 98, 233, 126}, nullptr},
      {"Label1_0", {10, 232, 85, 15}, "Current Drive:"},
      {"Drive1", {10, 248, 233, 21}, nullptr},
      {"cmdOK", {254, 98, 67, 22}, "OK"},
      {"cmdCancel", {254, 126, 67, 22}, "Cancel"},
  };
  for (const Placed& p : placed) {
    auto* widget = dialog.findChild<QWidget*>(QLatin1String(p.name));
    ASSERT_NE(widget, nullptr) << p.name;
    EXPECT_EQ(widget->geometry(), p.rect) << p.name;
    // A label is checked only where a caption is given, and that caption must fit the label's
    // width in the label's own font.
    if (auto* label = qobject_cast<QLabel*>(widget); label && p.text) {
      EXPECT_EQ(label->text(), p.text);
      EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(label->text()), label->width());
    }
    // Neither button is default or autoDefault, so neither is drawn or pressed as the dialog's
    // default button.
    if (auto* button = qobject_cast<QPushButton*>(widget)) {
      EXPECT_EQ(button->text(), p.text);
      EXPECT_FALSE(button->isDefault());
      EXPECT_FALSE(button->autoDefault());
    }
  }
  EXPECT_EQ(dialog.ui.cstCurrentDir->text(), "Text1");
  EXPECT_FALSE(dialog.ui.cstCurrentDir->isEnabled());
  EXPECT_EQ(dialog.ui.Label1[3]->palette().color(QPalette::Window), QColor(192, 192, 192));
}

TEST_F(PathDialogTest, TheFocusMovesOverOkCancelTheDirectoriesAndTheDrives) {
  auto dialog = Make();
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
  EXPECT_EQ(QApplication::focusWidget(), dialog->ui.cmdOK);
  std::vector<QWidget*> seen;
  // Four Tabs from OK go through Cancel, the directory list and the drive list, and then come back
  // to OK.
  for (int i = 0; i < 4; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    seen.push_back(QApplication::focusWidget());
  }
  EXPECT_EQ(seen, (std::vector<QWidget*>{dialog->ui.cmdCancel, dialog->ui.Dir1, dialog->ui.Drive1,
                                         dialog->ui.cmdOK}));
}

TEST_F(PathDialogTest, PaintShowsThePathOfTheDirectoryListAndEndsTheHourglass) {
  auto dialog = Make();
  ASSERT_TRUE(dialog->ui.Dir1->SetPath(QString::fromStdString(dir_.Path())));
  // A stale text, so the check below shows that the paint itself wrote the path.
  dialog->ui.cstCurrentDir->setText("stale");
  // The hourglass is set before the dialog is shown; the paint handler must put the default
  // pointer back.
  host_.SetPointer(Pointer::kHourglass);
  dialog->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  // repaint paints at once, so the paint handler has run before the checks.
  dialog->repaint();
  EXPECT_EQ(dialog->ui.cstCurrentDir->text().toStdString(), dir_.Path());
  EXPECT_EQ(host_.CurrentPointer(), Pointer::kDefault);
}

TEST_F(PathDialogTest, ChangingTheDirectoryShowsItAtOnce) {
  std::string data = dir_.MakeDir("data");
  auto dialog = Make();
  ASSERT_TRUE(dialog->ui.Dir1->SetPath(QString::fromStdString(dir_.Path())));
  EXPECT_EQ(dialog->ui.cstCurrentDir->text().toStdString(), dir_.Path());
  // Activating an entry of the list (double click or Enter) makes it the current directory.
  QList<QTreeWidgetItem*> found =
      dialog->ui.Dir1->findItems("data", Qt::MatchExactly | Qt::MatchRecursive);
  ASSERT_EQ(found.size(), 1);
  // Emitting the signal directly starts the change without sending any mouse or key events.
  emit dialog->ui.Dir1->itemActivated(found.front(), 0);
  EXPECT_EQ(dialog->ui.Dir1->Path().toStdString(), data);
  EXPECT_EQ(dialog->ui.cstCurrentDir->text().toStdString(), data);
  // A path that does not exist is refused and leaves the list where it was.
  EXPECT_FALSE(dialog->ui.Dir1->SetPath(QString::fromStdString(dir_.Path() + "/missing")));
  EXPECT_EQ(dialog->ui.Dir1->Path().toStdString(), data);
}

TEST_F(PathDialogTest, TheDirectoryListShowsTheChainAndTheSubfoldersInNameOrder) {
  dir_.MakeDir("beta");
  dir_.MakeDir("Alpha");
  dir_.MakeDir(".wine");
  dir_.Touch("WL01.TBL");
  DirectoryList list;
  // The ".." is resolved, so the list stands on dir_ itself.
  ASSERT_TRUE(list.SetPath(QString::fromStdString(dir_.Path() + "/beta/..")));
  EXPECT_EQ(list.Path().toStdString(), dir_.Path());
  QTreeWidgetItem* current = list.currentItem();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(current->text(0).toStdString(), std::filesystem::path(dir_.Path()).filename().string());
  QStringList children;
  for (int i = 0; i < current->childCount(); ++i)
    children << current->child(i)->text(0);
  // Only the directories are listed, not the file WL01.TBL; the names are in byte order, where '.'
  // comes before 'A' and 'A' before 'b'.
  EXPECT_EQ(children, (QStringList{".wine", "Alpha", "beta"}));
  // The chain above starts at the root.
  QTreeWidgetItem* top = current;
  // Walk up the parents to the topmost item.
  while (top->parent() != nullptr)
    top = top->parent();
  EXPECT_EQ(top->text(0), "/");
}

TEST_F(PathDialogTest, OkWritesTheNormalisedDirectoryAndUnloads) {
  struct Case {
    std::string chosen;
    std::string written;
  };
  std::string mixed = dir_.MakeDir("Old Data");
  // A trailing slash is dropped, and the root "/" is written as an empty string.
  const Case cases[] = {{mixed, mixed}, {mixed + "/", mixed}, {"/", ""}};
  for (const Case& c : cases) {
    auto dialog = Make();
    ASSERT_TRUE(dialog->ui.Dir1->SetPath(QString::fromStdString(c.chosen)));
    dialog->ui.cmdOK->click();
    EXPECT_EQ(target_.text().toStdString(), c.written) << c.chosen;
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The last host call is a Yield, made when the dialog unloads.
    EXPECT_EQ(host_.calls.back(), RecordingHost::YieldCall());
  }
}

TEST_F(PathDialogTest, CancelAndEveryOtherCloseLeaveTheTextBox) {
  // way 0 presses Cancel, way 1 closes the window, and way 2 presses Escape and then closes.
  for (int way = 0; way < 3; ++way) {
    auto dialog = Make();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ASSERT_TRUE(dialog->ui.Dir1->SetPath(QString::fromStdString(dir_.Path())));
    if (way == 0) dialog->ui.cmdCancel->click();
    if (way == 1) dialog->close();
    if (way == 2) {
      // Escape is no cancel key here: the chooser stays until it is closed.
      QTest::keyClick(dialog.get(), Qt::Key_Escape);
      EXPECT_TRUE(dialog->isVisible());
      dialog->close();
    }
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(target_.text(), "before");
    EXPECT_EQ(host_.calls.back(), RecordingHost::YieldCall());
  }
}

TEST_F(PathDialogTest, ChoosingAVolumeShowsItsTopDirectory) {
  std::string volume = dir_.MakeDir("volume");
  dir_.MakeDir("volume/inner");
  // The second volume has the label "sdb1", which the drive list shows as "path [label]".
  auto dialog = Make({{"/", ""}, {volume, "sdb1"}});
  ASSERT_TRUE(dialog->ui.Dir1->SetPath(QString::fromStdString(dir_.Path())));
  dialog->ui.Drive1->setCurrentIndex(1);
  EXPECT_EQ(dialog->ui.Dir1->Path().toStdString(), volume);
  EXPECT_EQ(dialog->ui.cstCurrentDir->text().toStdString(), volume);
  EXPECT_EQ(dialog->ui.Drive1->itemText(1).toStdString(), volume + " [sdb1]");
  // A volume that can be read shows no message box.
  EXPECT_TRUE(host_.Messages().empty());
  // The drive of a directory is the volume that holds it.
  EXPECT_EQ(dialog->ui.Drive1->DriveOf(QString::fromStdString(volume + "/inner")).toStdString(),
            volume);
  // dir_ does not lie under the second volume, so its drive is the root.
  EXPECT_EQ(dialog->ui.Drive1->DriveOf(QString::fromStdString(dir_.Path())), "/");
}

TEST_F(PathDialogTest, AVolumeThatCannotBeReadSaysSoAndGoesBackToTheDriveBefore) {
  // This path is never created, so reading the volume fails.
  std::string gone = dir_.Path() + "/not-mounted";
  auto dialog = Make({{"/", ""}, {gone, "sdz1"}});
  ASSERT_TRUE(dialog->ui.Dir1->SetPath(QString::fromStdString(dir_.Path())));
  dialog->ui.Drive1->setCurrentIndex(1);
  EXPECT_EQ(host_.Messages(),
            std::vector{RecordingHost::MessageCall("Error accessing drive.", "Drive Not Ready",
                                                   Icon::kExclamation)});
  // After the error box the drive list returns to index 0 and the directory list returns to the
  // root.
  EXPECT_EQ(dialog->ui.Drive1->currentIndex(), 0);
  EXPECT_EQ(dialog->ui.Dir1->Path(), "/");
  EXPECT_EQ(dialog->ui.cstCurrentDir->text(), "/");
}

TEST_F(PathDialogTest, WhenTheDriveBeforeCannotBeReadEitherThereIsOnlyOneAttemptToGoBack) {
  std::string first = dir_.MakeDir("first");
  std::string second = dir_.Path() + "/second";
  // Two volumes with no labels; the second one is never created.
  auto dialog = Make({{first, ""}, {second, ""}});
  ASSERT_TRUE(dialog->ui.Dir1->SetPath(QString::fromStdString(first)));
  // Makes the first volume the drive before the failing change.
  dialog->ui.Drive1->setCurrentIndex(0);
  std::filesystem::remove(first);  // the first volume goes away while it is shown
  dialog->ui.Drive1->setCurrentIndex(1);
  // One box for the new volume, one for the way back; then the lists stay where they were.
  EXPECT_EQ(host_.Messages().size(), 2u);
  EXPECT_EQ(dialog->ui.Drive1->currentIndex(), 0);
  // The directory list keeps the removed first directory, because the way back failed as well.
  EXPECT_EQ(dialog->ui.Dir1->Path().toStdString(), first);
}

}  // namespace
}  // namespace wl::forms
