// TripbookFolder: starts the application, installs the Qt user-interface
// services, shows the main window and runs the event loop.
#include <QApplication>

#include "app/main_window.h"
#include "platform/qt_translations.h"
#include "platform/qt_ui.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TripbookFolder"));
  platform::InstallSwedishQtTexts();
  platform::QtUi ui;
  platform::InstallUi(&ui);
  app::TForm1 Form1;
  Form1.show();
  return QApplication::exec();
}
