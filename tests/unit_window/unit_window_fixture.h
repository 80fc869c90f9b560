// The unit window on Qt's offscreen platform, watching a "USB bus" on which an emulated unit
// (the unit emulator on a pseudo-terminal) can be plugged and pulled. The window is built
// with the Qt user-interface services installed, as the program builds it, and looks at the
// bus every 50 ms. Cases of a table print as their `name`.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QTabWidget>
#include <QWidget>
#include <memory>
#include <ostream>
#include <string>

#include "dialogs.h"
#include "platform/qt_progress_bar.h"
#include "platform/qt_string_list.h"
#include "platform/qt_text_view.h"
#include "platform/qt_ui.h"
#include "qt_test_application.h"
#include "scratch_folder.h"
#include "time_zone.h"
#include "unit_on_bus.h"
#include "unit_window.h"
#include "unit_writes.h"

namespace unit_window_test {

namespace ue = tools::unit_emulator;

class UnitWindowTest : public ::testing::Test, protected unit_test_support::UnitOnBus {
 protected:
  static constexpr int kWatchMs = 50;

  // Central European time, so that the journal's local times are known.
  static constexpr const char* kTimeZone = "CET-1CEST,M3.5.0,M10.5.0/3";

  void SetUp() override {
    platform::InstallUi(&ui_);
    // Backups go to the test's folder, never to the user's own store.
    unit_window::WindowDataDirectory() = Store();
  }
  void TearDown() override {
    // The window disconnects while the unit can still hear it, then the unit goes.
    window_.reset();
    Unplug();
    platform::InstallUi(nullptr);
    unit_window::WindowDataDirectory().clear();
  }
  // The units' stores of this test.
  std::string Store() const { return store_folder_.File("store"); }

  unit_window::UnitWindow& Open(unit_window::WindowOptions options = {}) {
    options.watch_interval_ms = kWatchMs;
    window_ = std::make_unique<unit_window::UnitWindow>(std::move(options));
    window_->show();
    return *window_;
  }

  // Plugs the unit, opens the window and waits until it has connected.
  unit_window::UnitWindow& OpenOn(ue::UnitDescription description) {
    Plug(std::move(description));
    Open();
    EXPECT_TRUE(WaitFor([this] { return window_->HasUnit() && !window_->Runner().Busy(); }, 30))
        << Text("Anslutning");
    return *window_;
  }
  unit_window::UnitWindow& OpenOn(ue::UnitKind kind) { return OpenOn(ue::DescribeUnit(kind)); }

  static bool WaitFor(const std::function<bool()>& done, int seconds = 30) {
    return tests::ProcessEventsUntil(done, seconds);
  }
  // Waits until the running operation (if any) has ended.
  bool WaitIdle(int seconds = 60) {
    return WaitFor([this] { return !window_->Runner().Busy(); }, seconds);
  }

  // Controls are found by their visible text (object name).
  template <typename T = QWidget>
  T* Find(const QString& name) const {
    T* found = window_->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
  }
  std::string Text(const QString& label) const {
    const QLabel* found = window_->findChild<QLabel*>(label);
    return found != nullptr ? found->text().toStdString()
                            : "(no label " + label.toStdString() + ")";
  }
  // Clicks an enabled button; fails the test when it is disabled or missing.
  void Click(const QString& name) {
    QAbstractButton* button = Find<QAbstractButton>(name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    button->click();
  }
  // Makes the page with this title the current tab; false when it is disabled.
  bool ShowPage(const QString& title) {
    QTabWidget* tabs = Find<QTabWidget>(QStringLiteral("Sidor"));
    if (tabs == nullptr) return false;
    for (int i = 0; i < tabs->count(); ++i) {
      if (tabs->tabText(i) != title) continue;
      if (!tabs->isTabEnabled(i)) return false;
      tabs->setCurrentIndex(i);
      return true;
    }
    return false;
  }

  test_support::ScratchFolder store_folder_;
  test_support::ScopedTimeZone zone_{kTimeZone};
  platform::QtUi ui_;
  std::unique_ptr<unit_window::UnitWindow> window_;
};

// Table cases have a `name`; test names and failures show it instead of the case's bytes.
template <typename Case>
requires requires(const Case& c) {
  c.name;
}
void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

}  // namespace unit_window_test
