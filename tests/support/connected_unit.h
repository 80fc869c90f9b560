// A device object (DeviceTest, in the environment's time zone) connected, through the real
// Connect, to one emulated unit found on the "USB bus", with today fixed at 13 December 2026 and
// its memo attached. The test thread is the main thread, so memo lines arrive at once.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "device_test.h"
#include "platform/datetime.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_on_bus.h"

namespace unit_test_support {

namespace ue = tools::unit_emulator;

class ConnectedUnitTest : public test_support::DeviceTest, protected UnitOnBus {
 protected:
  ConnectedUnitTest() : DeviceTest(nullptr, platform::EncodeDateTime(2026, 12, 13, 10, 0, 0, 0)) {
    device_->Memo = &memo_;
  }
  ~ConnectedUnitTest() override {
    // The device disconnects while the unit is still there to hear it.
    device_.reset();
    Unplug();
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
};

}  // namespace unit_test_support
