// wrenlog-converter: the desktop window of the converter.
#include <QApplication>

#include "forms/converter_app.h"
#include "platform/host/qt/qt_host.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  wl::host::QtHost host;
  wl::forms::ConverterApp converter(host);
  // The program ends when the window has unloaded.
  return app.exec();
}
