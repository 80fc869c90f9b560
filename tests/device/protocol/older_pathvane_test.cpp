// The older Pathvane models behind the FTDI bridge: the probe at 9600 and then 4800 baud, the
// session at 250000 baud, the speed restored when the connection ends, and the banned list.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "connect_fixture.h"

namespace connect_test {
namespace {

using std::chrono::milliseconds;

std::vector<ue::HeardCommand> HeardOf(const ue::EmulatedUnit& unit, char letter) {
  std::vector<ue::HeardCommand> heard;
  for (const ue::HeardCommand& c : unit.Heard()) {
    if (c.letter == letter) heard.push_back(c);
  }
  return heard;
}

struct SpeedCase {
  ue::UnitKind kind;
  uint32_t found_at;
  uint32_t restore_value;
};

class OlderPathvaneSpeedTest : public ConnectTest,
                               public ::testing::WithParamInterface<SpeedCase> {};

TEST_P(OlderPathvaneSpeedTest, FoundAtItsSpeedAndPutBackThere) {
  const SpeedCase& c = GetParam();
  ue::EmulatedUnit& unit = Plug(c.kind);
  int64_t elapsed = 0;
  ASSERT_TRUE(TimedConnect(true, true, true, false, elapsed)) << Device().ErrorString;
  EXPECT_EQ(Device().init_bps, c.found_at);
  // The probe: one answered A, heard at the unit's own speed. A 4800-baud unit hears nothing
  // of attempts 0-10 at 9600 and answers attempt 11.
  const std::vector<ue::HeardCommand> probes = HeardOf(unit, 'A');
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_EQ(probes[0].line_rate, c.found_at);
  if (c.found_at == 4800) {
    EXPECT_GE(unit.Model().IgnoredBlocks(), 11u);
    EXPECT_GT(elapsed, 11 * 100);
  }
  // Then C 1 moves it to 250000 baud, where it identifies itself again and its configuration
  // record is read.
  const std::vector<ue::HeardCommand> speeds = HeardOf(unit, 'C');
  ASSERT_EQ(speeds.size(), 1u);
  EXPECT_EQ(speeds[0].address, 1u);
  const std::vector<ue::HeardCommand> ids = HeardOf(unit, 'B');
  ASSERT_EQ(ids.size(), 2u);
  EXPECT_EQ(ids[1].line_rate, 250000u);
  EXPECT_EQ(HeardOf(unit, 'F').size(), 1u);
  EXPECT_EQ(Norcom()->CurrentBaudrate, 250000u);

  unit.Model().ClearHeard();
  ASSERT_TRUE(Device().Disconnect());
  // C with 51 (9600) or 103 (4800) at the session speed, B back at the old speed, then D.
  const std::vector<ue::HeardCommand> heard = unit.Heard();
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[0].letter, 'C');
  EXPECT_EQ(heard[0].address, c.restore_value);
  EXPECT_EQ(heard[0].line_rate, 250000u);
  EXPECT_EQ(heard[1].letter, 'B');
  EXPECT_EQ(heard[1].line_rate, c.found_at);
  EXPECT_EQ(heard[2].letter, 'D');
  EXPECT_NEAR(unit.Model().ListeningRate(), c.found_at, c.found_at / 100);
  EXPECT_EQ(Device().LastPortname, unit.Path());
}

INSTANTIATE_TEST_SUITE_P(Models, OlderPathvaneSpeedTest,
                         ::testing::Values(SpeedCase{ue::UnitKind::kPathvaneFtdi9600, 9600, 51},
                                           SpeedCase{ue::UnitKind::kPathvaneFtdi4800, 4800, 103}));

TEST_F(ConnectTest, OlderPathvaneNotLookedForIsBannedUntilUnplugged) {
  ue::EmulatedUnit& unit = Plug(ue::UnitKind::kPathvaneFtdi9600);
  TPathvaneSivrek& d = Device();
  EXPECT_TRUE(d.IsAttached(false));
  EXPECT_FALSE(d.Connect(true, true, false, false));
  EXPECT_EQ(d.PathvaneAttachError, -1);
  EXPECT_EQ(d.SivrekAttachError, 0);  // no Sivrek probe behind the FTDI bridge
  EXPECT_EQ(d.Error, -4);
  EXPECT_FALSE(d.IsConnected);
  EXPECT_FALSE(Norcom()->PortOpen);
  EXPECT_EQ(d.BannedList, std::vector<std::string>{unit.Path()});
  EXPECT_TRUE(unit.Heard().empty());

  // While banned the unit counts as absent, also for the next failed attempt.
  EXPECT_FALSE(d.IsAttached(false));
  EXPECT_EQ(d.AttachedPort, unit.Path());
  EXPECT_FALSE(d.Connect(true, true, false, false));
  EXPECT_EQ(d.BannedList.size(), 1u);
  EXPECT_FALSE(d.IsAttached(false));

  unit.Unplug();
  EXPECT_FALSE(d.IsAttached(false));
  EXPECT_TRUE(d.BannedList.empty());
  EXPECT_TRUE(d.AttachedPort.empty());
  unit.PlugIn();
  EXPECT_TRUE(d.IsAttached(false));
  ASSERT_TRUE(d.Connect(true, true, true, false));
  EXPECT_EQ(d.IsModel, 2);
}

TEST_F(ConnectTest, OlderPathvaneThatNeverAnswersIsBannedAfterTwentyAttempts) {
  ue::UnitDescription description = ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi9600);
  description.probe_status = 0x01;
  ue::EmulatedUnit& unit = Plug(description);
  int64_t elapsed = 0;
  EXPECT_FALSE(TimedConnect(false, true, true, false, elapsed));
  EXPECT_EQ(Device().PathvaneAttachError, -1);
  EXPECT_EQ(Device().Error, -4);
  EXPECT_EQ(Device().init_bps, 4800u);
  EXPECT_EQ(Device().BannedList.size(), 1u);
  // Attempts 0-10 reach the unit at 9600; 11-19 at 4800 are lost on it.
  EXPECT_EQ(HeardOf(unit, 'A').size(), 11u);
  EXPECT_GT(elapsed, 20 * 100);
  EXPECT_LT(elapsed, 15000);
}

TEST_F(ConnectTest, CancelledProbeStopsEarlyAndBansNothing) {
  ue::UnitDescription description = ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi9600);
  description.probe_status = 0x01;
  Plug(description);
  std::thread canceller([this] {
    platform::SleepMs(500);
    Device().Cancelled = true;
  });
  int64_t elapsed = 0;
  EXPECT_FALSE(TimedConnect(false, true, true, false, elapsed));
  canceller.join();
  EXPECT_EQ(Device().PathvaneAttachError, -1);
  EXPECT_TRUE(Device().BannedList.empty());
  EXPECT_LT(elapsed, 1800);
}

TEST_F(ConnectTest, IsAttachedWithSamePortWantsTheLastConnectionsPort) {
  ue::EmulatedUnit& unit = Plug(ue::UnitKind::kSivrek32Mbit);
  TPathvaneSivrek& d = Device();
  EXPECT_TRUE(d.IsAttached(true));  // no connection yet: any port will do
  d.LastPortname = unit.Path() + "-elsewhere";
  d.AttachedPort = "unchanged";
  EXPECT_FALSE(d.IsAttached(true));
  EXPECT_EQ(d.AttachedPort, "unchanged");
  EXPECT_TRUE(d.IsAttached(false));
  EXPECT_EQ(d.AttachedPort, unit.Path());
  d.LastPortname = unit.Path();
  EXPECT_TRUE(d.IsAttached(true));
}

TEST_F(ConnectTest, DirectConnectOpensWithoutProtocol) {
  ue::EmulatedUnit& unit = Plug(ue::UnitKind::kSivrek32Mbit);
  TPathvaneSivrek& d = Device();
  EXPECT_TRUE(d.DeviceDriverOk());
  ASSERT_TRUE(d.DirectConnect(unit.Path(), 115200));
  EXPECT_EQ(d.Portname, unit.Path());
  EXPECT_FALSE(d.IsConnected);
  EXPECT_TRUE(Norcom()->PortOpen);
  EXPECT_EQ(Norcom()->CurrentBaudrate, 115200u);
  EXPECT_TRUE(d.DirectDisconnect());
  EXPECT_TRUE(d.Portname.empty());
  EXPECT_FALSE(Norcom()->PortOpen);
  EXPECT_FALSE(d.DirectDisconnect());
  EXPECT_TRUE(unit.Heard().empty());

  EXPECT_FALSE(d.DirectConnect(unit.Path() + "-missing", 9600));
  EXPECT_EQ(d.Portname, unit.Path() + "-missing");
}

// An older unit that no longer answers at its own speed when the connection ends: the port is
// closed anyway and the connection counts as not ended cleanly.
TEST_F(ConnectTest, OlderPathvaneSilentAtDisconnect) {
  ue::EmulatedUnit& unit = Plug(ue::UnitKind::kPathvaneFtdi9600);
  TPathvaneSivrek& d = Device();
  ASSERT_TRUE(d.Connect(false, true, true, false));
  unit.Inject(ue::Fault::Silent().On('B'));
  d.LastPortname = "before";
  EXPECT_FALSE(d.Disconnect());
  EXPECT_FALSE(d.IsConnected);
  EXPECT_TRUE(d.Portname.empty());
  EXPECT_EQ(d.LastPortname, "before");
  EXPECT_FALSE(Norcom()->PortOpen);
  EXPECT_EQ(HeardOf(unit, 'D').size(), 0u);
}

// A unit pulled out while connected: Disconnect cannot end command mode or close cleanly.
TEST_F(ConnectTest, DisconnectAfterTheUnitVanished) {
  ue::EmulatedUnit& unit = Plug(ue::UnitKind::kSivrek32Mbit);
  TPathvaneSivrek& d = Device();
  ASSERT_TRUE(d.Connect(true, false, false, false));
  unit.Unplug();
  EXPECT_EQ(d.CharsInReceiveBuffer(), 0);
  EXPECT_FALSE(d.IsConnected);
  EXPECT_TRUE(d.Disconnect());  // nothing connected any more

  unit.PlugIn();
  ASSERT_TRUE(d.Connect(true, false, false, false));
  unit.Unplug();
  EXPECT_FALSE(d.Disconnect());
  EXPECT_FALSE(d.IsConnected);
  EXPECT_TRUE(d.Portname.empty());
}

TEST_F(ConnectTest, SerialNumberOfASivrekThatDoesNotAnswer) {
  ue::EmulatedUnit& unit = Plug(ue::UnitKind::kSivrek32Mbit);
  ASSERT_TRUE(Device().Connect(true, false, false, false));
  unit.Inject(ue::Fault::Silent().On('i'));
  EXPECT_EQ(Device().GetSerial(), 1u);
  EXPECT_EQ(Device().GetSerial(), 1000001u);
}

}  // namespace
}  // namespace connect_test
