// A device object on the headless user-interface services, as a host holds it, with a recording
// status list, the time zone the test names (the previous TZ comes back afterwards) and a clock
// standing still at 15 June 2026 12:00 local time.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>

#include "device/pathvane_sivrek.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/headless_ui.h"

namespace test_support {

class DeviceTest : public ::testing::Test {
 protected:
  explicit DeviceTest(const char* time_zone) {
    if (const char* tz = std::getenv("TZ")) saved_tz_ = tz;
    setenv("TZ", time_zone, 1);
    tzset();
    platform::InstallUi(&ui_);
    platform::SetClock(&clock_);
    device_->Status = &status_;
  }
  ~DeviceTest() override {
    ui_.WaitPoolIdle();
    ui_.PumpMain();
    device_.reset();
    platform::SetClock(nullptr);
    platform::InstallUi(nullptr);
    if (saved_tz_) {
      setenv("TZ", saved_tz_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

  // 15 June 2026 12:00 local.
  static TDateTime LocalNow() { return platform::EncodeDateTime(2026, 6, 15, 12, 0, 0); }

  platform::HeadlessUi ui_{1};
  platform::FixedClock clock_{LocalNow()};
  std::unique_ptr<TPathvaneSivrek> device_ = std::make_unique<TPathvaneSivrek>();
  platform::RecordingStringList status_;

 private:
  std::optional<std::string> saved_tz_;
};

}  // namespace test_support
