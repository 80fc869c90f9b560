// Entering and leaving GPS talk on both unit families, and the receiver reset.
#include <gtest/gtest.h>

#include "gps_fixture.h"

namespace gps_test {
namespace {

struct SpeedCase {
  ue::UnitKind kind;
  uint32_t receiver_baud;
};

// The speed in each row belongs to the receiver; the test expects the device to arrive at the same
// speed from what the unit tells it, on both kinds of unit.
class SivrekGpsTalk : public GpsTest, public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(SivrekGpsTalk, SpeedFromTheUnitsDivisorAndBackThroughThe300BaudStep) {
  StartSivrek(MediaTek(GetParam().receiver_baud, 200), GetParam().kind);
  ASSERT_TRUE(device_->EnableGPS(true));
  EXPECT_EQ(device_->GPSbaud, static_cast<int32_t>(GetParam().receiver_baud));
  EXPECT_EQ(Norcom()->CurrentBaudrate, GetParam().receiver_baud);
  EXPECT_TRUE(unit_->Model().InPassThrough());
  // The receiver is heard at the new speed.
  std::string sentence;
  // Equal speed numbers alone would not prove that the line works, so a whole sentence is read
  // through the unit.
  EXPECT_TRUE(device_->ReceiveGPS("$GPGGA", sentence, 2000));

  EXPECT_TRUE(device_->DisableGPS());
  EXPECT_FALSE(unit_->Model().InPassThrough());
  EXPECT_EQ(Norcom()->CurrentBaudrate, 9600U);
  const std::vector<ue::HeardCommand> heard = unit_->Heard();
  // The list is read after DisableGPS, so it covers entering and leaving together. The radio tests
  // end with the same b and a after a different first letter. The size is asserted first because
  // the indexing below is unchecked.
  ASSERT_EQ(heard.size(), 3U);
  EXPECT_EQ(heard[0].letter, 'k');
  EXPECT_EQ(heard[1].letter, 'b');
  EXPECT_EQ(heard[2].letter, 'a');
}

INSTANTIATE_TEST_SUITE_P(Units, SivrekGpsTalk,
                         ::testing::Values(SpeedCase{ue::UnitKind::kSivrek32Mbit, 9600},
                                           SpeedCase{ue::UnitKind::kSivrek32Mbit, 38400},
                                           SpeedCase{ue::UnitKind::kSivrekPic32, 9600},
                                           SpeedCase{ue::UnitKind::kSivrekPic32, 115200}));

// This family gets by with two commands where the other needs three, and the talk runs at 9600.
TEST_F(GpsTest, PathvaneTalksToItsReceiverAt9600) {
  StartPathvane(MediaTek(9600, 200));
  ASSERT_TRUE(device_->EnableGPS(false));
  EXPECT_EQ(device_->GPSbaud, 9600);
  EXPECT_TRUE(unit_->Model().InPassThrough());
  std::string sentence;
  EXPECT_TRUE(device_->ReceiveGPS("$GPGGA", sentence, 2000));
  EXPECT_TRUE(device_->DisableGPS());
  EXPECT_FALSE(unit_->Model().InPassThrough());
  const std::vector<ue::HeardCommand> heard = unit_->Heard();
  ASSERT_EQ(heard.size(), 2U);
  EXPECT_EQ(heard[0].letter, 'D');
  EXPECT_EQ(heard[1].letter, 'A');
}

TEST_F(GpsTest, UnitWithoutGpsTalkSendsNothing) {
  StartSivrek(MediaTek());
  // The flag is cleared after a normal start, so the simulated unit itself could still talk and
  // the refusal must come from the device object.
  device_->IsGPSTalkCapable = false;
  EXPECT_FALSE(device_->EnableGPS(true));
  EXPECT_FALSE(device_->DisableGPS());
  // The unit hears its commands at the far end of the line. Without the pause a stray command
  // could still be on its way when the empty list is checked.
  platform::SleepMs(100);
  EXPECT_TRUE(unit_->Heard().empty());
  EXPECT_FALSE(unit_->Model().InPassThrough());
  EXPECT_EQ(Norcom()->CurrentBaudrate, 9600U);
}

TEST_F(GpsTest, UnitOfNeitherFamilyIsRefused) {
  StartSivrek(MediaTek());
  device_->IsSivrek = false;
  EXPECT_FALSE(device_->EnableGPS(true));
  EXPECT_TRUE(unit_->Heard().empty());
}

TEST_F(GpsTest, DivisorWithoutStandardSpeedKeepsTheUnitInCommandMode) {
  ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kSivrek32Mbit);
  d.gps_divisor = 0;  // 12 MHz: no standard speed
  Start(std::move(d), MediaTek());
  // This test calls Start with its own description instead of StartSivrek, so it sets the family
  // flag itself. Without the flag the call would be refused for its family, as in the test above,
  // and the divisor would not be tried.
  device_->IsSivrek = true;
  EXPECT_FALSE(device_->EnableGPS(true));
  EXPECT_FALSE(unit_->Model().InPassThrough());
  EXPECT_EQ(Norcom()->CurrentBaudrate, 9600U);
}

TEST_F(GpsTest, ResetIsRefusedForPathvaneUnits) {
  StartPathvane(MediaTek());
  EXPECT_FALSE(device_->ResetGPS());
}

TEST_F(GpsTest, ResetOfSivrekReceiverFollowsTheModemLines) {
  StartSivrek(MediaTek());
  // A pseudo-terminal may refuse modem-line changes; the reset reports what the port reports.
  const bool lines_work = Norcom()->DTR(true);
  // The modem line is tried before the clock starts, so the measured time covers the reset alone.
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  EXPECT_EQ(device_->ResetGPS(), lines_work);
  // The lower bound applies just where the line can be switched; a refused change may end the
  // reset early.
  if (lines_work) {
    EXPECT_GE(stopwatch.ElapsedMs(), 100);
  }
}

}  // namespace
}  // namespace gps_test
