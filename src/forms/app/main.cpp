// wrenlog-converter: the desktop window of the converter.
#include <unistd.h>

#include <QApplication>
#include <QtGlobal>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>

#include "forms/converter_app.h"
#include "forms/database_location.h"
#include "forms/window_options.h"
#include "platform/host/qt/qt_host.h"

namespace {

// Qt gives up with a fatal message, and then an abort, when no display can be reached. Until
// the application stands, such a message is the lack of a display: say so in one line with
// the way out, and end like any other refused start.
bool gApplicationStarted = false;
QtMessageHandler gQtHandler = nullptr;

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type == QtFatalMsg && !gApplicationStarted) {
    std::fputs(
        "wrenlog-converter: no display to show the window on; on a machine without one, "
        "convert with wrenlog-convert (see wrenlog-convert --help)\n",
        stderr);
    std::fflush(stderr);
    ::_exit(2);
  }
  // Qt's own warnings while it looks for a display (one per platform it tries) would bury that
  // line; every other message is printed as Qt prints it.
  const std::string_view category = context.category != nullptr ? context.category : "";
  if (!gApplicationStarted && category.starts_with("qt.qpa")) return;
  if (gQtHandler != nullptr) gQtHandler(type, context, message);
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit a write must fail with an error the database reports, not kill
  // the program with rows half-counted.
  std::signal(SIGXFSZ, SIG_IGN);
  // The command line is read before Qt looks for a display, so that --help and --version
  // answer on a machine without one (help2man runs the program so).
  std::string out, err;
  const wl::forms::ParsedWindowCommandLine parsed =
      wl::forms::ParseWindowCommandLine(argc, argv, out, err);
  std::fputs(out.c_str(), stdout);
  std::fputs(err.c_str(), stderr);
  if (!parsed.options) return std::fflush(stdout) == 0 ? parsed.exitStatus : 1;

  gQtHandler = qInstallMessageHandler(StartupMessageHandler);
  QApplication app(argc, argv);
  gApplicationStarted = true;
  wl::host::QtHost host;
  wl::forms::ConverterApp converter(
      host,
      wl::forms::ChooseDatabase(parsed.options->databasePath, wl::forms::CurrentSurroundings()));
  // The program ends when the window has unloaded.
  return app.exec();
}
