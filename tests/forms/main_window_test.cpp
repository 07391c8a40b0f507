// The main window's behaviour: the state table row by row, Browse, Test, Convert and the
// unload, with the record manager faked behind the real gateway and legacy file set.
#include "forms/main_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "forms/directory_list.h"
#include "forms/host_presentation.h"
#include "forms/path_dialog.h"
#include "forms_test_support.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "platform/btrieve/btrcall.h"
#include "platform/host/recording_host.h"

namespace wl::forms {
namespace {

using host::Icon;
using host::Pointer;
using host::RecordingHost;
using testing::FakeConversion;
using testing::FakeEngine;
using testing::TempDir;
using testing::WhenModal;

class MainWindowTest : public ::testing::Test {
 protected:
  // The program directory is set before the window is built, because the chooser opens there. The
  // construction's own yield is then cleared, so each test sees only its own calls.
  MainWindowTest() {
    host_.programDirectory = programDir_.Path();
    window_ = std::make_unique<MainWindow>(host_, files_, conversion_);
    host_.calls.clear();
  }

  // Browse, choosing `dir` in the chooser with OK, or pressing Cancel when dir is empty.
  void Browse(const std::string& dir) {
    // The hook must be installed before the click, because the click does not return while the
    // chooser is modal.
    WhenModal([this, dir](QWidget* modal) {
      auto* chooser = qobject_cast<PathDialog*>(modal);
      if (chooser == nullptr) {  // never leave a modal window waiting: the test would hang
        ADD_FAILURE() << "the modal window is not the chooser";
        modal->close();
        return;
      }
      // A person sees the chooser before pressing anything: it has been painted by then.
      EXPECT_TRUE(QTest::qWaitFor([this] { return host_.CurrentPointer() == Pointer::kDefault; }));
      chooserTitle_ = chooser->windowTitle();
      chooserStart_ = chooser->ui.Dir1->Path();
      // An empty dir means Cancel.
      if (dir.empty()) {
        chooser->ui.cmdCancel->click();
      } else {
        EXPECT_TRUE(chooser->ui.Dir1->SetPath(QString::fromStdString(dir)));
        chooser->ui.cmdOK->click();
      }
    });
    window_->ui.cmdBrowse->click();
  }

  // Every open succeeds and Stat reports the given counts for files 0 to 3; a walk of a file
  // meets the end of file at once (its records all left out of key 0, which is no damage).
  void EnginePasses(std::array<std::int32_t, 4> counts = {261, 256, 0, 12345678}) {
    // Stat on file i's position block writes counts[i] into the data buffer. Every first or next
    // read returns 9, the end of file, and every other operation returns 0.
    engine_.handler = [this, counts](std::int16_t op, void* block, void* data, std::int16_t) {
      if (op == btrieve::kOpStat) {
        for (int i = 0; i < 4; ++i) {
          if (block == gateway_.positionBlocks()[i].data()) testing::PutStatCount(data, counts[i]);
        }
      }
      if (op == btrieve::kOpGetFirst || op == btrieve::kOpGetNext) return std::int16_t{9};
      return std::int16_t{0};
    };
  }

  // Returns the texts of counters first to last, both included.
  std::vector<QString> Counters(int first, int last) const {
    std::vector<QString> texts;
    for (int i = first; i <= last; ++i)
      texts.push_back(window_->ui.lblNumRecs[i]->text());
    return texts;
  }

  // Members are built in declaration order, so the program directory and the fakes exist before
  // the window that uses them.
  TempDir programDir_;
  FakeEngine engine_;
  RecordingHost host_;
  HostFileSetReports reports_{host_};
  legacy::Gateway gateway_{&FakeEngine::Entry};
  legacy::LegacyFileSet files_{gateway_, reports_};
  FakeConversion conversion_;
  std::unique_ptr<MainWindow> window_;
  QString chooserTitle_;
  QString chooserStart_;
};

TEST_F(MainWindowTest, LoadCentresTheWindowAndShowsTheVersion) {
  RecordingHost loadHost;
  loadHost.version = {2, 10, 7};
  // A second window with its own host, so the fixture's cleared calls do not hide the load.
  MainWindow other(loadHost, files_, conversion_);
  EXPECT_EQ(other.ui.lblVer->text(), "Ver: 2.10.7");
  // Loading yields exactly once and makes no engine call.
  EXPECT_EQ(loadHost.calls, std::vector{RecordingHost::YieldCall()});
  EXPECT_TRUE(engine_.calls.empty());
}

TEST_F(MainWindowTest, BrowseWithOkFillsTheTextBoxAndEnablesTestWhenTheVehicleFileIsThere) {
  TempDir source;
  source.Touch("WL01.TBL");
  // The trailing slash is dropped: both the text box and sourceDir hold the path without it.
  Browse(source.Path() + "/");
  EXPECT_EQ(chooserTitle_, "Locate Source Database Directory");
  EXPECT_EQ(chooserStart_, QString::fromStdString(programDir_.Path()));
  EXPECT_EQ(window_->ui.txtSourceDir->text().toStdString(), source.Path());
  EXPECT_EQ(files_.sourceDir, source.Path());
  EXPECT_TRUE(window_->ui.cmdTest->isEnabled());
  EXPECT_FALSE(window_->ui.cmdConvert->isEnabled());
  // The hourglass comes first and the chooser's paint ends it; the unload yields last.
  ASSERT_FALSE(host_.calls.empty());
  EXPECT_EQ(host_.calls.front(), RecordingHost::PointerCall(Pointer::kHourglass));
  EXPECT_EQ(host_.CurrentPointer(), Pointer::kDefault);
  EXPECT_EQ(host_.calls.back(), RecordingHost::YieldCall());
  EXPECT_TRUE(host_.Messages().empty());
}

TEST_F(MainWindowTest, FirstBrowseCancelledLeavesTheTextBoxEmptyAndTestDisabled) {
  Browse("");
  EXPECT_EQ(window_->ui.txtSourceDir->text(), "");
  EXPECT_EQ(files_.sourceDir, "");
  EXPECT_FALSE(window_->ui.cmdTest->isEnabled());
}

// Cancel keeps the text, but the vehicle file is checked again. Once WL01.TBL is removed, Test
// turns off.
TEST_F(MainWindowTest, CancelKeepsTheEarlierChoiceAndChecksItAgain) {
  TempDir source;
  std::string vehicleFile = source.Touch("WL01.TBL");
  Browse(source.Path());
  ASSERT_TRUE(window_->ui.cmdTest->isEnabled());
  std::filesystem::remove(vehicleFile);
  Browse("");
  EXPECT_EQ(window_->ui.txtSourceDir->text().toStdString(), source.Path());
  EXPECT_FALSE(window_->ui.cmdTest->isEnabled());
}

TEST_F(MainWindowTest, StateTableRowByRow) {
  TempDir source;
  TempDir empty;
  source.Touch("WL01.TBL");
  // Each state is the pair (Test enabled, Convert enabled).
  auto state = [this] {
    return std::pair(window_->ui.cmdTest->isEnabled(), window_->ui.cmdConvert->isEnabled());
  };
  EnginePasses();

  // start
  EXPECT_EQ(state(), std::pair(false, false));
  // directory found
  Browse(source.Path());
  EXPECT_EQ(state(), std::pair(true, false));
  // tested
  window_->ui.cmdTest->click();
  EXPECT_EQ(state(), std::pair(true, true));
  // directory not found: Browse never changes Convert
  Browse(empty.Path());
  EXPECT_EQ(state(), std::pair(false, true));
  // directory found again, then test failed: Test never changes Test
  Browse(source.Path());
  // Every engine call now returns 12, so the opens fail.
  engine_.handler = [](std::int16_t, void*, void*, std::int16_t) { return std::int16_t{12}; };
  window_->ui.cmdTest->click();
  EXPECT_EQ(state(), std::pair(true, false));
}

TEST_F(MainWindowTest, SuccessfulTestFillsTheUpperCountersAndSaysSo) {
  EnginePasses();
  window_->ui.cmdTest->setEnabled(true);
  window_->ui.cmdTest->click();
  // Counts are zero-padded to seven digits. 12345678 has eight, so it is shown unpadded.
  EXPECT_EQ(Counters(0, 3), (std::vector<QString>{"0000261", "0000256", "0000000", "12345678"}));
  EXPECT_EQ(Counters(4, 7), std::vector<QString>(4));
  EXPECT_TRUE(window_->ui.cmdConvert->isEnabled());
  EXPECT_EQ(host_.CallsWithoutYields(),
            (std::vector{RecordingHost::PointerCall(Pointer::kHourglass),
                         RecordingHost::PointerCall(Pointer::kDefault),
                         RecordingHost::MessageCall("Database opened and read successfully.",
                                                    "Information", Icon::kInformation)}));
  // One Open and one Stat per file, for four files.
  EXPECT_EQ(engine_.Count(btrieve::kOpOpen), 4);
  EXPECT_EQ(engine_.Count(btrieve::kOpStat), 4);
}

TEST_F(MainWindowTest, FailedTestReportsAndKeepsTheLastCounts) {
  EnginePasses({1, 2, 3, 4});
  window_->ui.cmdTest->setEnabled(true);
  window_->ui.cmdTest->click();
  host_.calls.clear();
  // The part file will not open.
  engine_.handler = [this](std::int16_t op, void* block, void*, std::int16_t) {
    bool partFile = block == gateway_.positionBlocks()[2].data();
    return static_cast<std::int16_t>(op == btrieve::kOpOpen && partFile ? 12 : 0);
  };
  window_->ui.cmdTest->click();
  // The failed Test leaves the counters of the previous Test, 1 to 4, unchanged.
  EXPECT_EQ(Counters(0, 3), (std::vector<QString>{"0000001", "0000002", "0000003", "0000004"}));
  EXPECT_FALSE(window_->ui.cmdConvert->isEnabled());
  std::vector<RecordingHost::Call> messages = host_.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].title, "Database Information");
  EXPECT_EQ(messages[1], RecordingHost::MessageCall("Unable to open database.", "Critical Error",
                                                    Icon::kCritical));
  // The hourglass is gone before the first box.
  EXPECT_EQ(host_.calls.front(), RecordingHost::PointerCall(Pointer::kHourglass));
  std::vector<RecordingHost::Call> calls = host_.CallsWithoutYields();
  auto firstBox = std::find_if(calls.begin(), calls.end(), [](const auto& c) {
    return c.kind == RecordingHost::Kind::kMessage;
  });
  // Guards the dereference of the call before the box.
  ASSERT_NE(firstBox, calls.begin());
  EXPECT_EQ(*(firstBox - 1), RecordingHost::PointerCall(Pointer::kDefault));
}

TEST_F(MainWindowTest, AFailedCountLeavesZeroAndTheTestStillSucceeds) {
  EnginePasses({5, 6, 7, 8});
  auto passes = engine_.handler;
  engine_.handler = [this, passes](std::int16_t op, void* block, void* data, std::int16_t len) {
    // Stat on the file at index 1 returns a nonzero status. Its counter shows zero, and the report
    // of that failure is the first of the two messages.
    if (op == btrieve::kOpStat && block == gateway_.positionBlocks()[1].data()) {
      return std::int16_t{3};
    }
    return passes(op, block, data, len);
  };
  window_->ui.cmdTest->setEnabled(true);
  window_->ui.cmdTest->click();
  EXPECT_EQ(Counters(0, 3), (std::vector<QString>{"0000005", "0000000", "0000007", "0000008"}));
  EXPECT_TRUE(window_->ui.cmdConvert->isEnabled());
  ASSERT_EQ(host_.Messages().size(), 2u);
  EXPECT_EQ(host_.Messages()[1].text, "Database opened and read successfully.");
}

TEST_F(MainWindowTest, ADamagedFileIsShownAfterTheTestAndConvertStaysEnabled) {
  EnginePasses({5, 6, 7, 8});
  auto passes = engine_.handler;
  // The maintenance file gives two records, then its index leads nowhere.
  int maintenanceReads = 0;
  // The file at index 1 reads two records and then returns 2 on the third read. With a Stat count
  // of 6, 2 records are reached and 6 − 2 = 4 are not reached.
  engine_.handler = [&, passes](std::int16_t op, void* block, void* data, std::int16_t len) {
    bool walk = op == btrieve::kOpGetFirst || op == btrieve::kOpGetNext;
    if (walk && block == gateway_.positionBlocks()[1].data()) {
      return static_cast<std::int16_t>(++maintenanceReads <= 2 ? 0 : 2);
    }
    return passes(op, block, data, len);
  };
  window_->ui.cmdTest->setEnabled(true);
  window_->ui.cmdTest->click();
  EXPECT_TRUE(window_->ui.cmdConvert->isEnabled());
  ASSERT_TRUE(conversion_.knownDamage[1].Damaged());
  EXPECT_EQ(conversion_.knownDamage[1].reached, 2);
  EXPECT_EQ(conversion_.knownDamage[1].NotReached(), 4);
  EXPECT_FALSE(conversion_.knownDamage[0].Damaged());
  // The damage box takes the place of the success box, after the hourglass has gone.
  EXPECT_EQ(
      host_.CallsWithoutYields(),
      (std::vector{RecordingHost::PointerCall(Pointer::kHourglass),
                   RecordingHost::PointerCall(Pointer::kDefault),
                   RecordingHost::MessageCall(legacy::DamageMessage(conversion_.knownDamage[1]),
                                              "Database Information", Icon::kExclamation)}));
  EXPECT_NE(host_.Messages()[0].text.find("WL02.TBL"), std::string::npos);
}

// Convert goes only through the fake conversion: no engine call and no host call. The first lower
// counter shows the fake's row count.
TEST_F(MainWindowTest, ConvertRunsTheConversionWhichFillsTheLowerCounters) {
  window_->ui.cmdConvert->setEnabled(true);
  window_->ui.cmdConvert->click();
  EXPECT_EQ(conversion_.runs, 1);
  EXPECT_TRUE(conversion_.finished);
  EXPECT_EQ(window_->ui.lblNumRecs[4]->text(), "0000003");
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_TRUE(host_.calls.empty());
}

TEST_F(MainWindowTest, CloseStopsTheRecordManagerAndReleasesTheOutputDatabase) {
  window_->show();
  window_->ui.cmdClose->click();
  EXPECT_TRUE(window_->Unloaded());
  EXPECT_FALSE(window_->isVisible());
  // Closing stops the record manager once and releases the output once.
  EXPECT_EQ(engine_.Count(btrieve::kOpStop), 1);
  EXPECT_EQ(conversion_.releases, 1);
  EXPECT_TRUE(host_.Messages().empty());
}

TEST_F(MainWindowTest, AFailedStopSaysSoAndTheWindowClosesAllTheSame) {
  // Stop returns a nonzero status. The window reports it, yet still unloads and releases the
  // output.
  engine_.handler = [](std::int16_t op, void*, void*, std::int16_t) {
    return static_cast<std::int16_t>(op == btrieve::kOpStop ? 20 : 0);
  };
  window_->show();
  window_->close();  // the window's close box
  EXPECT_TRUE(window_->Unloaded());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(host_.Messages(), std::vector{RecordingHost::MessageCall(
                                  "Unable to close database.", "Critical Error", Icon::kCritical)});
  EXPECT_EQ(conversion_.releases, 1);
}

TEST_F(MainWindowTest, WhileAConversionRunsTheStepButtonsDoNothing) {
  EnginePasses();
  window_->ui.cmdTest->setEnabled(true);
  window_->ui.cmdConvert->setEnabled(true);
  // On the second row, the three step buttons are clicked. None of these clicks starts anything or
  // reaches the engine or the host, and all three buttons are enabled again after the run.
  conversion_.onRow = [this](int row) {
    if (row != 1) return;
    window_->ui.cmdBrowse->click();
    window_->ui.cmdTest->click();
    window_->ui.cmdConvert->click();
  };
  window_->ui.cmdConvert->click();
  EXPECT_EQ(conversion_.runs, 1);
  EXPECT_TRUE(conversion_.finished);
  EXPECT_TRUE(engine_.calls.empty());
  EXPECT_TRUE(host_.calls.empty());
  EXPECT_TRUE(window_->ui.cmdBrowse->isEnabled());
  EXPECT_TRUE(window_->ui.cmdTest->isEnabled());
  EXPECT_TRUE(window_->ui.cmdConvert->isEnabled());
}

TEST_F(MainWindowTest, ClosingDuringAConversionStopsItAfterTheRowThenUnloads) {
  window_->show();
  conversion_.rows = 100;
  bool stoppedBeforeRunEnded = false;
  // Closing at row 5 sets the stop, but the unload and Stop wait for the run to return. Rows are
  // numbered from 0, so rows 0 to 5 make the six rows the counter shows.
  conversion_.onRow = [this, &stoppedBeforeRunEnded](int row) {
    if (row == 5) window_->close();
    stoppedBeforeRunEnded = stoppedBeforeRunEnded || engine_.Count(btrieve::kOpStop) > 0;
    EXPECT_FALSE(window_->Unloaded());
  };
  window_->ui.cmdConvert->setEnabled(true);
  window_->ui.cmdConvert->click();
  EXPECT_TRUE(conversion_.stopped);
  EXPECT_FALSE(conversion_.finished);
  EXPECT_EQ(window_->ui.lblNumRecs[4]->text(), "0000006");
  EXPECT_FALSE(stoppedBeforeRunEnded);
  EXPECT_TRUE(window_->Unloaded());
  EXPECT_FALSE(window_->isVisible());
  EXPECT_EQ(engine_.Count(btrieve::kOpStop), 1);
  EXPECT_EQ(conversion_.releases, 1);
}

}  // namespace
}  // namespace wl::forms
