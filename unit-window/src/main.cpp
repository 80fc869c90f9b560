// TripbookUnit: the desktop host of the device library. Reads the command line (the options of
// tripbook-unit that say where the unit and the servers are), then starts the application,
// installs the Qt user-interface services, shows the unit window and runs the event loop.
#include <CLI/CLI.hpp>
#include <QApplication>
#include <cstdio>
#include <exception>

#include "command_line.h"
#include "file_problem_text.h"
#include "host/errors.h"
#include "platform/qt_translations.h"
#include "platform/qt_ui.h"
#include "unit_window.h"
#include "usage_text.h"

int main(int argc, char* argv[]) {
  CLI::App app;
  unit_window::WindowOptions options;
  options.check_updates_on_connect = true;
  unit_window::SetUpCommandLine(app, options);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return app.exit(error);
  }

  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TripbookUnit"));
  platform::InstallSwedishQtTexts();
  platform::QtUi ui;
  platform::InstallUi(&ui);
  int status = 0;
  try {
    unit_window::UnitWindow window(options);
    window.show();
    status = QApplication::exec();
  } catch (const host::UsageError& error) {
    // A refused option: one line, as tripbook-unit says it, in the window's language.
    std::fprintf(stderr, "TripbookUnit: %s\n", unit_window::UsageErrorText(error).c_str());
    status = 2;
  } catch (const host::Failure& error) {
    std::fprintf(stderr, "TripbookUnit: %s\n", unit_window::FailureText(error).c_str());
    status = 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "TripbookUnit: %s\n", error.what());
    status = 1;
  }
  platform::InstallUi(nullptr);
  return status;
}
