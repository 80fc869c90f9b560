// A device object wired to the loopback web server and REST service and connected, through
// the real Connect, to one emulated unit found on the "USB bus".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "unit_emulator/emulated_unit.h"
#include "unit_on_bus.h"
#include "web_loopback.h"

namespace server_content_test {

namespace ue = tools::unit_emulator;

class WebUnitTest : public web_loopback::WebTest, protected unit_test_support::UnitOnBus {
 protected:
  using WebTest::WebTest;
  ~WebUnitTest() override {
    // The device disconnects while the unit is still there to hear it.
    device_.reset();
    Unplug();
  }

  // Puts the unit on the bus and connects to it; the test fails when the unit is not found.
  ue::EmulatedUnit& Connect(ue::UnitDescription description) {
    const bool ftdi = ue::IsFtdiKind(description.kind);
    Plug(std::move(description));
    EXPECT_TRUE(device_->Connect(true, true, ftdi, false)) << device_->ErrorString;
    unit_->Model().ClearHeard();
    return *unit_;
  }
};

}  // namespace server_content_test
