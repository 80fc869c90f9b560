// TripbookUnit: the desktop host of the device library. Starts the application, installs the
// Qt user-interface services, shows the unit window and runs the event loop.
#include <QApplication>

#include "platform/qt_ui.h"
#include "unit_window.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TripbookUnit"));
  platform::QtUi ui;
  platform::InstallUi(&ui);
  int status = 0;
  {
    unit_window::UnitWindow window;
    window.show();
    status = QApplication::exec();
  }
  platform::InstallUi(nullptr);
  return status;
}
