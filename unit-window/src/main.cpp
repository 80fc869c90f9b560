// TripbookUnit: the desktop host of the device library. Reads the command line (the options of
// tripbook-unit that say where the unit and the servers are), then starts the application,
// installs the Qt user-interface services, shows the unit window and runs the event loop.
#include <CLI/CLI.hpp>
#include <QApplication>
#include <cstdio>
#include <exception>

#include "host/errors.h"
#include "platform/qt_ui.h"
#include "unit_window.h"

int main(int argc, char* argv[]) {
  CLI::App app{
      "Window for Sivrek and Pathvane units: driving journal, databases, firmware, personal "
      "positions. Without options it searches the USB bus and uses the build's servers.",
      "TripbookUnit"};
  app.set_version_flag("--version", "TripbookUnit " TBF_VERSION);
  // Qt's own options (-platform, -style ...) are left for QApplication.
  app.allow_extras();
  unit_window::WindowOptions options;
  host::AddPortOptions(app, options.connection);
  host::AddOfflineOptions(app, options.offline, "Images instead of a unit (Öppna avbild…)");
  host::AddServerOptions(app, options.connection);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TripbookUnit"));
  platform::QtUi ui;
  platform::InstallUi(&ui);
  int status = 0;
  try {
    unit_window::UnitWindow window(options);
    window.show();
    status = QApplication::exec();
  } catch (const host::UsageError& error) {
    // A refused option: one line, as tripbook-unit says it.
    std::fprintf(stderr, "TripbookUnit: %s\n", error.what());
    status = 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "TripbookUnit: %s\n", error.what());
    status = 1;
  }
  platform::InstallUi(nullptr);
  return status;
}
