// A device object connected, through the real Connect, to one emulated unit found on the
// "USB bus", with today fixed and a memo that records its lines. The test thread is the main
// thread, so memo lines arrive at once.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/headless_ui.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_on_bus.h"

namespace unit_test_support {

namespace ue = tools::unit_emulator;

class ConnectedUnitTest : public ::testing::Test, protected UnitOnBus {
 protected:
  ConnectedUnitTest() {
    platform::InstallUi(&ui_);
    platform::SetClock(&clock_);
    device_->Memo = &memo_;
  }
  ~ConnectedUnitTest() override {
    // The device disconnects while the unit is still there to hear it.
    device_.reset();
    Unplug();
    platform::SetClock(nullptr);
    platform::InstallUi(nullptr);
  }

  // Puts the unit on the bus and connects to it; the test fails when the unit is not found.
  ue::EmulatedUnit& ConnectTo(ue::UnitDescription description) {
    const bool ftdi = ue::IsFtdiKind(description.kind);
    Plug(std::move(description));
    EXPECT_TRUE(device_->Connect(true, true, ftdi, false)) << device_->ErrorString;
    unit_->Model().ClearHeard();
    return *unit_;
  }

  TPathvaneSivrek& Device() { return *device_; }

  platform::HeadlessUi ui_{1};
  platform::FixedClock clock_{platform::EncodeDateTime(2026, 12, 13, 10, 0, 0, 0)};
  platform::RecordingTextView memo_;
  std::unique_ptr<TPathvaneSivrek> device_ = std::make_unique<TPathvaneSivrek>();
};

}  // namespace unit_test_support
