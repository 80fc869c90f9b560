// The desktop note of a newer database: sent over a private session bus (a dbus-daemon started
// by the test, with a stand-in notification service that records the calls), without a sound,
// and not at all with the setting off; Översikt asks for it only while the window is hidden.
#include "update_notice.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <string>
#include <vector>

#include "overview_page.h"
#include "pages_fixture.h"
#include "update_scenario.h"

namespace unit_window_test {
namespace {

namespace us = update_scenario;

// org.freedesktop.Notifications on the private bus: every call kept and answered with an id.
class NotificationRecorder : public QDBusVirtualObject {
 public:
  // QDBusVirtualObject leaves introspect pure virtual, so it has to be here even though the
  // recorder describes no interface.
  QString introspect(const QString&) const override { return {}; }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    calls.push_back(message);
    // 1U makes the id an unsigned 32-bit value on the bus, the type a Notify caller expects back.
    // Each call gets the same id.
    connection.send(message.createReply(QVariant::fromValue(1U)));
    // True tells Qt that the call is dealt with; false would make it send an error reply of its
    // own.
    return true;
  }
  std::vector<QDBusMessage> calls;
};

class UpdateNoticeTest : public PagesTest {
 protected:
  void SetUp() override {
    PagesTest::SetUp();
    QStandardPaths::setTestModeEnabled(true);
    // --nofork keeps the daemon as this QProcess's own child, so that the kill in TearDown reaches
    // it. --print-address=1 puts the bus address on standard output, where bus_ can read it.
    bus_.start(QStringLiteral("dbus-daemon"),
               {QStringLiteral("--session"), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1")});
    ASSERT_TRUE(bus_.waitForStarted(10000));
    // Reading before a whole line is there could give an empty or cut address.
    ASSERT_TRUE(WaitFor([this] { return bus_.canReadLine(); }, 10));
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    // The recorder and the notice use differently named connections to one bus, so calls between
    // them cross the daemon as they would between two programs.
    QDBusConnection service = QDBusConnection::connectToBus(address_, QStringLiteral("recorder"));
    ASSERT_TRUE(service.isConnected());
    ASSERT_TRUE(service.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(service.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                              &recorder_));
  }
  // Qt keeps named connections for the whole process. Left in place, "recorder" would give the
  // next test a connection to this test's dead daemon.
  void TearDown() override {
    QDBusConnection::disconnectFromBus(QStringLiteral("recorder"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notice"));
    bus_.kill();
    bus_.waitForFinished(10000);
    // The setting belongs to the class and outlasts the test, which may have stopped while it was
    // off.
    unit_window::UpdateNotice::SetEnabled(true);
    PagesTest::TearDown();
  }
  QDBusConnection NoticeBus() const {
    return QDBusConnection::connectToBus(address_, QStringLiteral("notice"));
  }
  // Notify carries its summary as the fourth argument; a shorter call gives an empty string
  // instead of an index out of range.
  static QString Summary(const QDBusMessage& call) {
    return call.arguments().size() > 3 ? call.arguments()[3].toString() : QString();
  }

  QProcess bus_;
  QString address_;
  NotificationRecorder recorder_;
};

// Nothing is waited for after the silent call. One connection's messages arrive in order, so a
// note for the first name would already stand before the second in the recorder's list.
TEST_F(UpdateNoticeTest, SaysTheUnitsNameWithoutASoundAndNotWhenTurnedOff) {
  QWidget owner;
  unit_window::UpdateNotice notice(&owner, NoticeBus());
  unit_window::UpdateNotice::SetEnabled(false);
  notice.NewDatabase(QStringLiteral("Sivrek GPRS"));
  unit_window::UpdateNotice::SetEnabled(true);
  notice.NewDatabase(QStringLiteral("Pathvane"));
  ASSERT_TRUE(WaitFor([this] { return !recorder_.calls.empty(); }, 10));
  ASSERT_EQ(recorder_.calls.size(), 1U);  // the first was never sent
  const QDBusMessage& call = recorder_.calls[0];
  EXPECT_EQ(call.member().toStdString(), "Notify");
  EXPECT_EQ(Summary(call).toStdString(), "Ny databas för Pathvane");
  // This must hold before index 6, the hints, is read.
  ASSERT_EQ(call.arguments().size(), 8);
  // The map arrives as a QDBusArgument still to be unpacked, which qdbus_cast does.
  const QVariantMap hints = qdbus_cast<QVariantMap>(call.arguments()[6]);
  EXPECT_TRUE(hints.value(QStringLiteral("suppress-sound")).toBool());
  EXPECT_FALSE(hints.contains(QStringLiteral("sound-file")));
  EXPECT_FALSE(hints.contains(QStringLiteral("sound-name")));
}

TEST_F(UpdateNoticeTest, OverviewAsksOnlyWhileTheWindowIsHidden) {
  const ue::UnitDescription unit = us::SivrekUnit();
  Serve("sivrek.txt", us::Catalogue(unit));
  Serve("sivrek/db.zip", us::DatabaseArchive());
  web_->SetFirmwareAnswers("[]", {});
  unit_window::WindowOptions options;
  options.check_updates_on_connect = true;
  Open(std::move(options));
  window_->hide();
  UseServers();
  auto* page = qobject_cast<unit_window::OverviewPage*>(Page(QStringLiteral("Översikt")));
  ASSERT_NE(page, nullptr);
  std::vector<std::string> asked;
  // Listening starts before Plug, so the check made on connection cannot announce its database
  // unheard.
  QObject::connect(page, &unit_window::OverviewPage::NewDatabase, page,
                   [&asked](const QString& name) { asked.push_back(name.toStdString()); });
  Plug(unit);
  ASSERT_TRUE(WaitFor(
      [&] { return window_->HasUnit() && !window_->Runner().Busy() && page->LastCheck(); }, 60));
  EXPECT_EQ(asked, std::vector<std::string>{"Sivrek"});

  window_->show();
  page->CheckNow();
  ASSERT_TRUE(WaitFor([&] { return !window_->Runner().Busy() && page->LastCheck(); }, 60));
  // A newer database is still found, so the count staying at 1 comes from the visible window and
  // not from an empty result.
  EXPECT_TRUE(page->LastCheck()->database.newer);
  EXPECT_EQ(asked.size(), 1U);
}

}  // namespace
}  // namespace unit_window_test
