// Measuring the receiver's update interval and changing its speed and interval.
#include <gtest/gtest.h>

#include "gps_fixture.h"

namespace gps_test {
namespace {

// The interval the receiver really uses and the one the device object should report.
struct IntervalCase {
  uint32_t receiver_ms;
  int32_t measured;
};

class MeasureInterval : public GpsTest, public ::testing::WithParamInterface<IntervalCase> {};

TEST_P(MeasureInterval, MeasuresBetweenTwoPositionSentences) {
  StartSivrek(MediaTek(9600, GetParam().receiver_ms));
  // With true the measurement enters GPS talk and leaves it by itself; with false both are left to
  // the caller, as the next test does.
  EXPECT_TRUE(device_->GetGpsUpdateRate(true));
  EXPECT_EQ(device_->GpsUpdateRate, GetParam().measured);
  EXPECT_FALSE(unit_->Model().InPassThrough());
}

// Timing over a serial line is never exact, so the result is rounded: 990 ms is reported as 1000,
// while 200 and 500 stay as they are.
INSTANTIATE_TEST_SUITE_P(Intervals, MeasureInterval,
                         ::testing::Values(IntervalCase{990, 1000}, IntervalCase{200, 200},
                                           IntervalCase{500, 500}));

TEST_F(GpsTest, GlonassReceiverIsMeasuredToo) {
  ue::ReceiverSettings settings = MediaTek(9600, 200);
  settings.glonass = true;
  StartSivrek(settings);
  ASSERT_TRUE(device_->EnableGPS(true));
  EXPECT_TRUE(device_->GetGpsUpdateRate(false));
  EXPECT_EQ(device_->GpsUpdateRate, 200);
  EXPECT_TRUE(unit_->Model().InPassThrough());  // the caller leaves GPS talk itself
}

// A Pathvane unit reports success with a fixed 1000 ms although this receiver sends every 200 ms,
// and no command may reach the unit.
TEST_F(GpsTest, PathvaneIntervalIsNotMeasured) {
  StartPathvane(MediaTek(9600, 200));
  EXPECT_TRUE(device_->GetGpsUpdateRate(true));
  EXPECT_EQ(device_->GpsUpdateRate, 1000);
  EXPECT_TRUE(unit_->Heard().empty());
}

TEST_F(GpsTest, SilentReceiverGivesNoInterval) {
  StartSivrek(MediaTek());
  receiver_->Silence(true);
  // A value no measurement gives, so a failed one that still overwrote the result would be seen.
  device_->GpsUpdateRate = 123;
  EXPECT_FALSE(device_->GetGpsUpdateRate(true));
  EXPECT_EQ(device_->GpsUpdateRate, 123);
  EXPECT_FALSE(unit_->Model().InPassThrough());
}

// When slowing down, all three sentences must leave at 38400, because the receiver understands
// nothing else until it has acted on $PMTK251, which therefore comes last.
TEST_F(GpsTest, SlowingDownSendsSelectionRateSpeedAndOnlyThenSwitchesThePort) {
  StartSivrek(MediaTek(38400, 1000));
  // Both fields describe the receiver before the change; a request equal to them sends nothing, as
  // NothingToChangeSendsNothing shows, so they have to match the emulated settings.
  device_->GPSbaud = 38400;
  device_->GpsUpdateRate = 1000;
  ASSERT_TRUE(device_->ChangeBaudAndRate(9600, 200, true));
  EXPECT_EQ(device_->GPSbaud, 9600);
  EXPECT_EQ(device_->GpsUpdateRate, 200);
  EXPECT_EQ(receiver_->Baud(), 9600U);
  EXPECT_EQ(receiver_->UpdateMs(), 200U);

  const std::vector<ue::HeardSentence> heard = receiver_->Heard();
  ASSERT_EQ(heard.size(), 3U);
  // The two fives grow with the position rate: a sentence sent with every fifth position at 200 ms
  // still comes once a second. At 100 ms the test below expects ten for the same reason.
  EXPECT_EQ(heard[0].text, "$PMTK314,0,1,1,1,5,5,0,0,0,0,0,0,0,0");
  EXPECT_EQ(heard[1].text, "$PMTK220,200");
  EXPECT_EQ(heard[2].text, "$PMTK251,9600");
  for (const ue::HeardSentence& s : heard) {
    EXPECT_TRUE(s.checksum_ok) << s.text;
    EXPECT_EQ(s.host_rate, 38400U) << s.text;  // the port still at the old speed
  }
  EXPECT_FALSE(unit_->Model().InPassThrough());
}

// When speeding up, the faster interval waits until the line is faster, so the extra sentences
// never have to fit through 9600. The recorded host rates prove the order: $PMTK251 at the old
// speed, $PMTK220 at the new one.
TEST_F(GpsTest, SpeedingUpSwitchesFirstAndChangesTheRateAtTheNewSpeed) {
  StartSivrek(MediaTek(9600, 1000));
  device_->GPSbaud = 9600;
  device_->GpsUpdateRate = 1000;
  ASSERT_TRUE(device_->EnableGPS(true));
  ASSERT_TRUE(device_->ChangeBaudAndRate(38400, 100, false));
  EXPECT_EQ(device_->GPSbaud, 38400);
  EXPECT_EQ(device_->GpsUpdateRate, 100);
  EXPECT_EQ(Norcom()->CurrentBaudrate, 38400U);
  const std::vector<ue::HeardSentence> heard = receiver_->Heard();
  ASSERT_EQ(heard.size(), 3U);
  EXPECT_EQ(heard[0].text, "$PMTK314,0,1,1,1,10,10,0,0,0,0,0,0,0,0");
  EXPECT_EQ(heard[1].text, "$PMTK251,38400");
  EXPECT_EQ(heard[1].host_rate, 9600U);
  EXPECT_EQ(heard[2].text, "$PMTK220,100");
  EXPECT_EQ(heard[2].host_rate, 38400U);
  EXPECT_EQ(receiver_->UpdateMs(), 100U);
}

TEST_F(GpsTest, NothingToChangeSendsNothing) {
  StartSivrek(MediaTek());
  device_->GPSbaud = 9600;
  device_->GpsUpdateRate = 1000;
  EXPECT_TRUE(device_->ChangeBaudAndRate(9600, 1000, true));
  // Gives a command sent by mistake time to reach the emulated unit; without the pause the empty
  // list could merely mean that it was still on its way.
  platform::SleepMs(100);
  EXPECT_TRUE(unit_->Heard().empty());
}

// Unlike the measurement, which succeeds with a fixed value, a change on a Pathvane unit is
// refused.
TEST_F(GpsTest, PathvaneReceiverIsNotChanged) {
  StartPathvane(MediaTek());
  EXPECT_FALSE(device_->ChangeBaudAndRate(38400, 200, true));
  EXPECT_TRUE(unit_->Heard().empty());
}

TEST_F(GpsTest, ReceiverLostAfterTheSpeedChangeFails) {
  StartSivrek(MediaTek(38400, 1000));
  device_->GPSbaud = 38400;
  device_->GpsUpdateRate = 1000;
  ASSERT_TRUE(device_->EnableGPS(true));
  // Silenced after GPS talk has begun, so that it is the change which fails and not the entry.
  // Speed and interval must keep their old values, since the new ones were not confirmed.
  receiver_->Silence(true);
  EXPECT_FALSE(device_->ChangeBaudAndRate(9600, 200, false));
  EXPECT_EQ(device_->GPSbaud, 38400);
  EXPECT_EQ(device_->GpsUpdateRate, 1000);
}

}  // namespace
}  // namespace gps_test
