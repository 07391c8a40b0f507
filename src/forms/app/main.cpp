// wrenlog-converter: the desktop window of the converter.
#include <QApplication>
#include <csignal>
#include <cstdio>
#include <string>

#include "forms/converter_app.h"
#include "forms/database_location.h"
#include "forms/window_options.h"
#include "platform/host/qt/qt_host.h"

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

  QApplication app(argc, argv);
  wl::host::QtHost host;
  wl::forms::ConverterApp converter(
      host,
      wl::forms::ChooseDatabase(parsed.options->databasePath, wl::forms::CurrentSurroundings()));
  // The program ends when the window has unloaded.
  return app.exec();
}
