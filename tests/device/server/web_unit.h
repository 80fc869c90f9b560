// A device object wired to the loopback web server and REST service and connected, through
// the real Connect, to one emulated unit found on the "USB bus".
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "device/link/norcom_search.h"
#include "unit_emulator/emulated_unit.h"
#include "web_loopback.h"

namespace server_content_test {

namespace ue = tools::unit_emulator;

class WebUnitTest : public web_loopback::WebTest {
 protected:
  ~WebUnitTest() override {
    // The device disconnects while the unit is still there to hear it.
    device_.reset();
    SetUsbSerialSearch(nullptr);
    search_.reset();
    unit_.reset();
  }

  // Puts the unit on the bus and connects to it; the test fails when the unit is not found.
  ue::EmulatedUnit& Connect(ue::UnitDescription description) {
    const bool ftdi = ue::IsFtdiKind(description.kind);
    unit_ = std::make_unique<ue::EmulatedUnit>(std::move(description));
    search_ = std::make_unique<FixedUsbSerialSearch>(unit_->Path(), ftdi);
    SetUsbSerialSearch(search_.get());
    EXPECT_TRUE(device_->Connect(true, true, ftdi, false)) << device_->ErrorString;
    unit_->Model().ClearHeard();
    return *unit_;
  }

  // Letters of the commands the unit heard since the connection, in order.
  std::string Letters() const {
    std::string letters;
    for (const ue::HeardCommand& c : unit_->Heard()) letters += c.letter;
    return letters;
  }

  std::unique_ptr<ue::EmulatedUnit> unit_;
  std::unique_ptr<FixedUsbSerialSearch> search_;
};

}  // namespace server_content_test
