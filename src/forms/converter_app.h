#pragma once

#include <utility>

#include "conversion/converter.h"
#include "conversion/fast_walk.h"
#include "forms/converter_step.h"
#include "forms/database_location.h"
#include "forms/host_presentation.h"
#include "forms/main_window.h"
#include "forms/review_window.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "output/output_connection.h"
#include "platform/host/qt/qt_host.h"

namespace wl::forms {

// The desktop program's objects, alive for the whole run: the record manager's state, the old
// file set, the conversion bound to the program's output connection, and the main window
// (shown, with message boxes parented to it). The program and the screenshot tour both build
// exactly this, so the tour shows the real thing. The conversion writes into `database`; when
// that cannot be opened, a note after the usual box names the file and --db.
//
// REQUIRES: a QApplication exists; host outlives the app.
struct ConverterApp {
  explicit ConverterApp(host::QtHost& host, DatabaseChoice chosen = {})
      : database(std::move(chosen)),
        reports(host),
        files(gateway, reports),
        converter(gateway, output::ModuleOutputConnection(), host),
        step(converter, output::ModuleOutputConnection(), host),
        window(host, files, step) {
    converter.SetOutputOpener([this](output::OutputConnection& connection, host::Host& h) {
      return OpenChosenDatabase(database, connection, h);
    });
    step.SetDatabasePath([this, &host] { return ChosenPath(database, host); });
    step.SetOutputNotOpened([this, &host] {
      host.ShowMessage(
          OpenFailureNote(ChosenPath(database, host), output::ModuleOutputConnection().lastFailure),
          "Wrenlog Database Converter", host::Icon::kExclamation);
    });
    // The review of a run, over the window until it is closed.
    step.SetReviewer([this](review::RunReview review) {
      ReviewWindow reviewWindow(std::move(review), &window);
      reviewWindow.exec();
    });
    // A Test is mostly followed by a conversion, which reads the part and image files whole
    // again: it takes what the Test read.
    conversion::KeepWalksForFastWalk(gateway);
    window.ShowDatabase(ChosenPath(database, host));
    host.SetParentWindow(&window);
    window.show();
  }

  DatabaseChoice database;
  legacy::Gateway gateway;
  HostFileSetReports reports;
  legacy::LegacyFileSet files;
  conversion::Converter converter;
  ConverterStep step;
  MainWindow window;
};

}  // namespace wl::forms
