// RestartUnit against the emulated unit: leaving and coming back, never
// leaving, and cancelling.
#include <gtest/gtest.h>

#include <chrono>

#include "firmware_fixture.h"

namespace firmware_test {
namespace {

using namespace std::chrono_literals;

class RestartUnitTest : public FirmwareTest {};

TEST_F(RestartUnitTest, UnitLeavesAndComesBack) {
  ue::UnitDescription d = SivrekUnit(1);
  d.restart_absence = 300ms;
  ue::EmulatedUnit& unit = Connect(d);
  memo_.lines.clear();
  ASSERT_TRUE(device_->RestartUnit()) << device_->ErrorString;
  EXPECT_TRUE(device_->IsConnected);
  EXPECT_EQ(unit.Model().Restarts(), 1u);
  EXPECT_EQ(memo_.lines,
            (std::vector<std::string>{"Begär omstart...", "Kopplar ned", "Nedkopplad.",
                                      "Frånkopplad", "Inkopplad", "Väntar...", "Ansluter..."}));
}

TEST_F(RestartUnitTest, UnitThatNeverLeavesIsConnectedAfterTheWatch) {
  ue::UnitDescription d = SivrekUnit(1);
  d.restart_absence = 0ms;  // restarts in place, never leaves the bus
  ue::EmulatedUnit& unit = Connect(d);
  memo_.lines.clear();
  platform::RecordingProgressBar bar;
  device_->Bar = &bar;
  ASSERT_TRUE(device_->RestartUnit()) << device_->ErrorString;
  device_->Bar = nullptr;
  EXPECT_TRUE(device_->IsConnected);
  EXPECT_EQ(unit.Model().Restarts(), 1u);
  // No unplugging seen, so no extra waits.
  EXPECT_EQ(memo_.lines, (std::vector<std::string>{"Begär omstart...", "Kopplar ned", "Nedkopplad.",
                                                   "Ansluter..."}));
  ASSERT_FALSE(bar.values.empty());
  EXPECT_EQ(bar.values.back(), 0.0);
  EXPECT_EQ(bar.Maximum(), 300.0);
}

TEST_F(RestartUnitTest, CancelledWatchIsAFailure) {
  ue::UnitDescription d = SivrekUnit(1);
  d.restart_absence = 300ms;
  Connect(d);
  device_->Cancelled = true;
  EXPECT_FALSE(device_->RestartUnit());
  EXPECT_FALSE(device_->IsConnected);
}

}  // namespace
}  // namespace firmware_test
