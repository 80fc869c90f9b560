// A device object connected, through the real Connect, to one emulated unit found on the
// "USB bus", with today fixed and a memo that records its lines. The test thread is the main
// thread, so memo lines arrive at once.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/link/norcom_search.h"
#include "device/pathvane_sivrek.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/headless_ui.h"
#include "unit_emulator/emulated_unit.h"

namespace unit_test_support {

namespace ue = tools::unit_emulator;

class ConnectedUnitTest : public ::testing::Test {
 protected:
  ConnectedUnitTest() {
    platform::InstallUi(&ui_);
    platform::SetClock(&clock_);
    device_->Memo = &memo_;
  }
  ~ConnectedUnitTest() override {
    // The device disconnects while the unit is still there to hear it.
    device_.reset();
    SetUsbSerialSearch(nullptr);
    search_.reset();
    unit_.reset();
    platform::SetClock(nullptr);
    platform::InstallUi(nullptr);
  }

  // Puts the unit on the bus and connects to it; the test fails when the unit is not found.
  ue::EmulatedUnit& ConnectTo(ue::UnitDescription description) {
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

  TPathvaneSivrek& Device() { return *device_; }

  platform::HeadlessUi ui_{1};
  platform::FixedClock clock_{platform::EncodeDateTime(2026, 12, 13, 10, 0, 0, 0)};
  platform::RecordingTextView memo_;
  std::unique_ptr<ue::EmulatedUnit> unit_;
  std::unique_ptr<FixedUsbSerialSearch> search_;
  std::unique_ptr<TPathvaneSivrek> device_ = std::make_unique<TPathvaneSivrek>();
};

}  // namespace unit_test_support
