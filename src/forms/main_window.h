#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "forms/conversion_step.h"
#include "forms/input_gate.h"
#include "forms/main_window_ui.h"
#include "forms/volumes.h"
#include "legacy/salvage_step.h"

namespace wl::host {
class Host;
}
namespace wl::legacy {
class LegacyFileSet;
}

namespace wl::forms {

// The program's main window: the three steps Browse, Test Database and Convert, the counters,
// and Close. Constructing it is its load (it centres itself and shows its version); closing
// it, by Close or by the window's close box, is its unload: the record manager is stopped and
// the output database let go, after which the program ends.
//
// While a step is running (a conversion yields after every row, and the boxes of a test wait
// for the user) clicks on Browse, Test Database and Convert do nothing, and a close waits for
// the step to end; a running conversion is asked to stop after its current row. So nothing
// interleaves with the walk over the old files, and the record manager is never stopped in
// the middle of one. A step ends by dropping the presses still waiting in the queue, and a
// button pressed during the step comes up without a click: a press given while the window
// could not take it never starts the next step. A held key presses once.
//
// When the last Test found a damaged file, Convert first asks, file by file, whether to
// recover its records from its data pages; Yes switches that open file's key-0 reads to
// salvage (once per Test), No converts it as the Test left it.
//
// The window keeps its size in pixels of the layout. On a screen too small for it (a small
// screen, or one magnified by a scale factor) it takes what the screen's free area leaves and
// its content scrolls, so no control is out of reach.
//
// REQUIRES: host, files and conversion outlive the window.
class MainWindow : public QWidget, public CounterDisplay {
  Q_OBJECT
 public:
  using VolumeLister = std::function<std::vector<Volume>()>;

  MainWindow(host::Host& host, legacy::LegacyFileSet& files, ConversionStep& conversion,
             VolumeLister volumes = ListUserVolumes, QWidget* parent = nullptr);

  FrmMainUi ui;

  void ShowCounter(int element, std::string_view text) override;

  // Names the database Convert writes, after the window's own title, so that the user knows it
  // before converting: "Wrenlog Database Converter - /path/Wrenlog.DB".
  void ShowDatabase(std::string_view path);

  // True once the unload has run.
  bool Unloaded() const { return unloaded_; }
  // True while a Browse, Test or Convert click is being handled.
  bool Busy() const { return busy_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  class BusyScope;

  void OnBrowse();
  void OnTest();
  void OnConvert();
  // False when the user cancelled the question: Convert then does nothing more.
  bool OfferSalvage();
  void Unload();
  void EndStep();
  void FitToScreen();

  host::Host& host_;
  legacy::LegacyFileSet& files_;
  ConversionStep& conversion_;
  VolumeLister volumes_;
  InputGate inputGate_;
  legacy::FileSetReach findings_{};  // the last Test's, as the conversion knows them
  legacy::SalvagedSet salvaged_{};   // switched to salvage since that Test
  bool busy_ = false;
  bool converting_ = false;
  bool stopRequested_ = false;
  bool closePending_ = false;
  bool unloaded_ = false;
  bool followsScreen_ = false;
};

}  // namespace wl::forms
