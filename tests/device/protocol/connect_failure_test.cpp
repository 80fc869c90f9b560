// Connect when things go wrong: no device, a port that is not a terminal, stale error flags,
// answers that are short, garbled or never come, and units that vanish halfway.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>

#include "connect_fixture.h"
#include "scratch_folder.h"

namespace connect_test {
namespace {

using std::chrono::milliseconds;

TEST_F(ConnectTest, NoDeviceOnTheBus) {
  SearchFinds("/nonexistent/ttyACM0");
  // The second argument tells whether to look for a Pathvane unit and the fourth whether to ignore
  // old errors, as StaleFlagsTest passes them.
  EXPECT_FALSE(Device().Connect(true, true, true, false));
  EXPECT_EQ(Device().Error, -1);
  // Tells why the port could not be used: -1 when the path does not exist, -4 below when it exists
  // but is no terminal. Error is -1 in both cases.
  EXPECT_EQ(Device().GeneralAttachError, -1);
  EXPECT_FALSE(Device().IsConnected);
  EXPECT_EQ(Device().init_bps, 300u);
  EXPECT_EQ(Device().LatestLogg, NoJournal());
  EXPECT_FALSE(Device().IsAttached(false));
}

TEST_F(ConnectTest, DeviceThatIsNotATerminal) {
  const test_support::ScratchFolder scratch;
  const std::string path = scratch.Write("not-a-terminal", {});
  SearchFinds(path);
  EXPECT_FALSE(Device().Connect(true, true, true, false));
  EXPECT_EQ(Device().Error, -1);
  EXPECT_EQ(Device().GeneralAttachError, -4);
  EXPECT_FALSE(Device().IsConnected);
}

struct StaleCase {
  const char* name;
  bool ignore_old_errors;
  bool look_for_pathvane;
  bool connects;
  // Stays 0 when no Pathvane unit was looked for, and becomes -1 when the search was made and
  // found none.
  int32_t pathvane_attach_error;
};

void PrintTo(const StaleCase& c, std::ostream* os) {
  *os << c.name;
}

class StaleFlagsTest : public ConnectTest, public ::testing::WithParamInterface<StaleCase> {};

// Error flags raised before the connection make the unit answer NAK to command a.
TEST_P(StaleFlagsTest, ConnectsOnlyWhenAskedToIgnoreThem) {
  const StaleCase& c = GetParam();
  ue::UnitDescription unit = ue::DescribeUnit(ue::UnitKind::kSivrek64Mbit);
  // Two flags are set, which is why two error texts are looked for further down. They must be in
  // the description before Plug creates the unit.
  unit.stale_flags = 0x0C;
  Plug(unit);
  TPathvaneSivrek& d = Device();
  EXPECT_EQ(d.Connect(true, c.look_for_pathvane, false, c.ignore_old_errors), c.connects);
  if (c.connects) {
    EXPECT_TRUE(d.IsSivrek);
    // Ignoring the old flags leaves no trace of them: a successful connection ends with both error
    // codes at 0.
    EXPECT_EQ(d.Error, 0);
    EXPECT_EQ(d.SivrekAttachError, 0);
    EXPECT_EQ(d.MemoryTypeString, "64Mbit");
  } else {
    EXPECT_EQ(d.SivrekAttachError, -1);
    EXPECT_EQ(d.PathvaneAttachError, c.pathvane_attach_error);
    // Here -4 means that the port opened but no unit was accepted, in contrast to -1 when the port
    // itself was unusable.
    EXPECT_EQ(d.Error, -4);
    EXPECT_FALSE(d.IsSivrek);
    EXPECT_FALSE(d.IsConnected);
    EXPECT_FALSE(Norcom()->PortOpen);
    // Both GPS texts from the flag byte are what the last exchange reported.
    EXPECT_NE(d.ErrorString.find("Framing Error"), std::string::npos);
    EXPECT_NE(d.ErrorString.find("Overrun Error"), std::string::npos);
  }
  // The flag query cleared the unit's register either way.
  EXPECT_EQ(unit_->Model().ErrorFlags(), 0);
}

// The last case falls through to the Pathvane search after the refusal. The unit does not answer
// as one, so both attach errors end at -1.
INSTANTIATE_TEST_SUITE_P(Cases, StaleFlagsTest,
                         ::testing::Values(StaleCase{"Ignored", true, false, true, 0},
                                           StaleCase{"Refused", false, false, false, 0},
                                           StaleCase{"RefusedThenNoPathvane", false, true, false,
                                                     -1}),
                         CaseName());

// A fault on one unit, and what Connect reports.
struct FailureCase {
  const char* name;
  ue::UnitKind kind;
  // Bound to one command letter, so that the exchanges before that command work normally and the
  // failure comes at a known stage.
  ue::Fault fault;
  bool look_for_pathvane;
  int32_t sivrek_attach_error;
  int32_t pathvane_attach_error;
  // In milliseconds, for the whole Connect call including the search for a Pathvane unit where one
  // is made.
  int64_t most_ms;  // time allowance
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

// The Pathvane code shows how far the search came: -1 when command A fails, -3 when B does, and
// for the older model -4 or -5 when B fails after having worked once. The late answer comes after
// 2500 ms and counts as no answer. Forty times 'Z' has the form of an answer but no hex digits.
// The last replacement is valid hex, so it is refused for what it says and gets -5, not the -4 of
// silence.
const FailureCase kFailures[] = {
    {"SivrekSilent", ue::UnitKind::kSivrek32Mbit, ue::Fault::Silent().On('a'), false, -1, 0, 3000},
    {"SivrekShort", ue::UnitKind::kSivrek32Mbit, ue::Fault::Short(4).On('a'), false, -1, 0, 3000},
    {"SivrekLate", ue::UnitKind::kSivrek32Mbit, ue::Fault::Late(milliseconds(2500)).On('a'), false,
     -1, 0, 3000},
    {"SivrekOddStatus", ue::UnitKind::kSivrek32Mbit, ue::Fault::Status(0x41).On('a'), false, -1, 0,
     3000},
    {"SivrekEepromSilent", ue::UnitKind::kSivrek32Mbit, ue::Fault::Silent().On('g'), false, -1, 0,
     4000},
    {"SivrekEepromFlags", ue::UnitKind::kSivrekPic32, ue::Fault::Flags(0x10).On('u'), false, -1, 0,
     4000},
    {"SivrekVanishes", ue::UnitKind::kSivrek32Mbit, ue::Fault::Unplug(3).On('a'), true, -1, -1,
     4000},
    {"SivrekVanishesInEeprom", ue::UnitKind::kSivrekPic32, ue::Fault::Unplug(100).On('u'), false,
     -1, 0, 5000},
    {"PathvaneSilent", ue::UnitKind::kPathvaneCurrent, ue::Fault::Silent().On('A'), true, -1, -1,
     4000},
    {"PathvaneNotReady", ue::UnitKind::kPathvaneCurrent,
     ue::Fault::Replace({'0', '1', '\r', '\n'}).On('A'), true, -1, -1, 4000},
    {"PathvaneShortIdentification", ue::UnitKind::kPathvaneCurrent, ue::Fault::Short(20).On('B'),
     true, -1, -3, 5000},
    {"PathvaneGarbledIdentification", ue::UnitKind::kPathvaneCurrent,
     ue::Fault::Replace(std::vector<uint8_t>(40, 'Z')).On('B'), true, -1, -3, 5000},
    {"PathvaneVanishes", ue::UnitKind::kPathvaneCurrent, ue::Fault::Unplug(10).On('B'), true, -1,
     -3, 5000},
    {"OlderPathvaneSilentAtSessionSpeed", ue::UnitKind::kPathvaneFtdi9600,
     ue::Fault::Silent().On('B').After(1), true, 0, -4, 5000},
    {"OlderPathvaneChangedAtSessionSpeed", ue::UnitKind::kPathvaneFtdi9600,
     ue::Fault::Replace({'0', '3', '0', '1', '0', '1', '0', '0', '0', '0', '3',  '9', '3',
                         '0', '0', '0', '0', '0', '0', '7', 'E', '8', '0', '5',  '1', '1',
                         '0', 'C', '1', 'E', '0', '0', '0', '0', '0', '0', '\r', '\n'})
         .On('B')
         .After(1),
     true, 0, -5, 5000},
};

class FailureTest : public ConnectTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, FailsWithItsCodesWithinTheAllowance) {
  const FailureCase& c = GetParam();
  ue::EmulatedUnit& unit = Plug(c.kind);
  // The fault must be in place before Connect starts, as the first exchange may be the one it
  // affects.
  unit.Inject(c.fault);
  int64_t elapsed = 0;
  EXPECT_FALSE(TimedConnect(true, c.look_for_pathvane, true, false, elapsed));
  EXPECT_EQ(Device().SivrekAttachError, c.sivrek_attach_error);
  EXPECT_EQ(Device().PathvaneAttachError, c.pathvane_attach_error);
  // Zero, because the port was found and opened; the failures in this table come from the unit's
  // answers.
  EXPECT_EQ(Device().GeneralAttachError, 0);
  EXPECT_EQ(Device().Error, -4);
  EXPECT_FALSE(Device().IsConnected);
  EXPECT_FALSE(Device().IsSivrek);
  // A failed attempt must leave no port name behind and the port closed, also when the unit
  // vanished midway.
  EXPECT_TRUE(Device().Portname.empty());
  EXPECT_TRUE(Device().LastPortname.empty());
  EXPECT_FALSE(Norcom()->PortOpen);
  // Guards against a silent unit holding the caller: waiting for an answer has to give up within
  // the allowance.
  EXPECT_LE(elapsed, c.most_ms);
}

INSTANTIATE_TEST_SUITE_P(Faults, FailureTest, ::testing::ValuesIn(kFailures), CaseName());

// A Pathvane EEPROM that cannot be read does not stop the connection.
TEST_F(ConnectTest, PathvaneWithUnreadableEepromStillConnects) {
  ue::EmulatedUnit& unit = Plug(ue::UnitKind::kPathvaneCurrent);
  unit.Inject(ue::Fault::Silent().On('J'));
  // The first argument is false, so the Sivrek attempt is skipped and the silent command J is the
  // one obstacle.
  ASSERT_TRUE(Device().Connect(false, true, false, false));
  // The size is known although nothing could be read from the EEPROM, so it does not depend on
  // that exchange.
  EXPECT_EQ(Device().eepromsize, 128);
  EXPECT_EQ(Device().LatestLogg, NoJournal());
  EXPECT_EQ(Device().UnitVersionString, "2.9T (Modell 3) 0x41");
}

// A current Pathvane unit that sets bit 2 of its probe answer is still a Pathvane unit.
TEST_F(ConnectTest, PathvaneProbeIgnoresBitTwo) {
  ue::UnitDescription unit = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
  // 0x04 is bit 2 alone. The probe must mask it out and not compare the whole status with zero.
  unit.probe_status = 0x04;
  Plug(unit);
  EXPECT_TRUE(Device().Connect(true, true, false, false));
  EXPECT_TRUE(Device().IsPathvane);
}

TEST_F(ConnectTest, PathvaneNotLookedForClosesThePort) {
  ue::EmulatedUnit& unit = Plug(ue::UnitKind::kPathvaneCurrent);
  EXPECT_FALSE(Device().Connect(true, false, false, false));
  EXPECT_EQ(Device().SivrekAttachError, -1);
  // Zero and not -1: a search that was not asked for is not reported as failed.
  EXPECT_EQ(Device().PathvaneAttachError, 0);
  EXPECT_EQ(Device().Error, -4);
  EXPECT_FALSE(Norcom()->PortOpen);
  // The unit logged no command letters, so no Pathvane command was tried behind the caller's back.
  EXPECT_EQ(Letters(), "");
  (void)unit;
}

// The older models vanishing while their configuration record is read: not a connection.
TEST_F(ConnectTest, OlderPathvaneVanishingDuringIdentificationFails) {
  ue::EmulatedUnit& unit = Plug(ue::UnitKind::kPathvaneFtdi9600);
  // Command F comes at a stage of its own, with the code -2, which does not occur in the failure
  // table. Unlike the unreadable EEPROM of the current model, this loss ends the connection.
  unit.Inject(ue::Fault::Unplug(100).On('F'));
  EXPECT_FALSE(Device().Connect(false, true, true, false));
  EXPECT_EQ(Device().PathvaneAttachError, -2);
  EXPECT_EQ(Device().Error, -4);
  EXPECT_FALSE(Device().IsConnected);
  // Clearing the name applies here too, although the unit had already answered earlier commands.
  EXPECT_TRUE(Device().Portname.empty());
}

}  // namespace
}  // namespace connect_test
