// wrenlog-converter: the desktop window of the converter.
#include <QApplication>
#include <csignal>

#include "forms/converter_app.h"
#include "platform/host/qt/qt_host.h"

int main(int argc, char** argv) {
  // Past a file-size limit a write must fail with an error the database reports, not kill
  // the program with rows half-counted.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  wl::host::QtHost host;
  wl::forms::ConverterApp converter(host);
  // The program ends when the window has unloaded.
  return app.exec();
}
