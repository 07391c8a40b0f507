// wrenlog-converter: the desktop window of the converter.
#include <QApplication>

#include "conversion/converter.h"
#include "forms/converter_step.h"
#include "forms/main_window.h"
#include "legacy/gateway.h"
#include "legacy/legacy_file_set.h"
#include "output/output_connection.h"
#include "platform/host/qt/qt_host.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  wl::host::QtHost host;
  wl::legacy::Gateway gateway;
  wl::legacy::LegacyFileSet files(gateway, host);
  wl::output::OutputConnection& output = wl::output::ModuleOutputConnection();
  wl::conversion::Converter converter(gateway, output, host);
  wl::forms::ConverterStep step(converter, output);

  wl::forms::MainWindow window(host, files, step);
  host.SetParentWindow(&window);
  window.show();
  // The program ends when the window has unloaded.
  return app.exec();
}
