#include "update_notice.h"

#include <QApplication>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QSettings>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QVariantMap>
#include <QWidget>
#include <utility>

namespace unit_window {
namespace {

constexpr char kSetting[] = "notifications";

QSettings Settings() {
  return QSettings(QStringLiteral("TripbookUnit"), QStringLiteral("TripbookUnit"));
}

}  // namespace

UpdateNotice::UpdateNotice(QWidget* window, QDBusConnection bus)
    : QObject(window), window_(window), bus_(std::move(bus)) {}

bool UpdateNotice::Enabled() {
  return Settings().value(QLatin1String(kSetting), true).toBool();
}

void UpdateNotice::SetEnabled(bool enabled) {
  QSettings settings = Settings();
  settings.setValue(QLatin1String(kSetting), enabled);
}

void UpdateNotice::NewDatabase(const QString& unit_name) {
  if (!Enabled()) return;
  const QString summary = QStringLiteral("Ny databas för %1").arg(unit_name);
  if (tray_ == nullptr && QSystemTrayIcon::isSystemTrayAvailable()) {
    tray_ = new QSystemTrayIcon(window_->style()->standardIcon(QStyle::SP_BrowserReload), this);
    connect(tray_, &QSystemTrayIcon::activated, window_, [this] {
      window_->showNormal();
      window_->raise();
      window_->activateWindow();
    });
  }
  if (tray_ != nullptr) {
    tray_->setToolTip(summary);
    tray_->show();
  }
  if (!bus_.isConnected()) return;  // no session bus: the tray icon (if any) is the note
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("suppress-sound"), true);
  call << QStringLiteral("TripbookUnit") << 0U << QString() << summary << QString() << QStringList()
       << hints << -1;
  // Not waited for: a desktop without a notification service simply shows nothing.
  bus_.asyncCall(call);
}

}  // namespace unit_window
