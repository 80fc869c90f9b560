// A device object on the headless user-interface services, as a host holds it, with a recording
// status list and a recording memo (attached by the fixtures that read it), the time zone the
// test names (nullptr: the environment's; the previous TZ comes back afterwards) and a clock
// standing still at the fixture's local time, 15 June 2026 12:00 unless it names another.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "device/pathvane_sivrek.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/headless_ui.h"
#include "time_zone.h"

namespace test_support {

class DeviceTest : public ::testing::Test {
 private:
  // First in, last out: the zone holds while everything below is made and taken down.
  ScopedTimeZone zone_;

 protected:
  explicit DeviceTest(const char* time_zone, TDateTime local_now = LocalNow())
      : zone_(time_zone), clock_(local_now) {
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
  }

  // 15 June 2026 12:00 local.
  static TDateTime LocalNow() { return platform::EncodeDateTime(2026, 6, 15, 12, 0, 0); }

  platform::HeadlessUi ui_{1};
  platform::FixedClock clock_;
  platform::RecordingStringList status_;
  platform::RecordingTextView memo_;
  std::unique_ptr<TPathvaneSivrek> device_ = std::make_unique<TPathvaneSivrek>();
};

}  // namespace test_support
