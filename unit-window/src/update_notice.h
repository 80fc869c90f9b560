// The note that a check found something new while the window is hidden: an icon in the
// desktop's tray (where it has one) and a desktop notification over the session bus
// (org.freedesktop.Notifications), never with a sound. Off with the setting "notifications".
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QSystemTrayIcon;
class QWidget;

namespace unit_window {

class UpdateNotice : public QObject {
  Q_OBJECT
 public:
  // `window` is shown again when the tray icon is clicked.
  explicit UpdateNotice(QWidget* window, QDBusConnection bus = QDBusConnection::sessionBus());

  // The user's setting (on unless turned off).
  static bool Enabled();
  static void SetEnabled(bool enabled);

  // "Ny databas för NAME", when the setting allows it.
  void NewDatabase(const QString& unit_name);
  // The tray icon, when the desktop has a tray and a note was given.
  QSystemTrayIcon* TrayIcon() const { return tray_; }

 private:
  QWidget* window_;
  QDBusConnection bus_;
  QSystemTrayIcon* tray_ = nullptr;
};

}  // namespace unit_window
