// Connecting to every unit kind: the family and model found, the memory geometry, the name and
// version texts, and ending the connection the way the family expects.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "connect_fixture.h"

namespace connect_test {
namespace {

// Connects a device object to emulated units and checks the public fields the connection leaves
// behind. Parameter tables describe a unit next to the values expected of it; a test plugs the
// unit in, calls Connect and compares the device's fields, and often the command letters the unit
// heard. Family, memory geometry and texts come from what the unit reports, so a row's description
// and expectations must change together. Smaller tests cover a repeated Connect, a Disconnect
// without a connection and serial numbers.
struct KindCase {
  const char* name;
  ue::UnitDescription unit;
  bool sivrek;
  int32_t model;
  const char* memory;
  uint16_t pagesize;
  uint32_t pages;
  uint16_t eepromsize;
  const char* unit_name;
  const char* version;
  uint32_t init_bps;
  bool pic32;
  bool flash_checksum;
  bool gps_talk;
  int32_t max_cam;  // -1: left as it was (Sivrek)
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of the
// struct. Without it a failure would show the case as raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}

// The EEPROM is filled in after the description exists, because the build kind and number go into
// that description's own contents.
ue::UnitDescription Sivrek(ue::UnitKind kind, ue::SivrekOptions options, uint8_t hi, uint8_t lo,
                           char build_kind, uint8_t build_number) {
  ue::UnitDescription d = ue::DescribeSivrek(kind, options, hi, lo);
  SetSivrekEeprom(d, build_kind, build_number);
  return d;
}

// The flash size is not a column, since the test derives it: 264 × 2048 gives 540672 bytes for
// PathvaneCurrent. The rows also pin how options reach the texts: gprs changes the unit name,
// while tripbook, paystation and cam are appended to the version.
const KindCase kKinds[] = {
    {"Sivrek32MbitBeta", Sivrek(ue::UnitKind::kSivrek32Mbit, {.tripbook = true}, 1, 9, 'b', 3),
     true, 4, "32Mbit", 4224, 1024, 128, "Sivrek", "1.9 beta 3 Tripbook Cam", 9600, false, true,
     true, -1},
    {"Sivrek64MbitGprsRelease",
     Sivrek(ue::UnitKind::kSivrek64Mbit, {.cam = false, .gprs = true}, 2, 1, 'c', 0), true, 5,
     "64Mbit", 8448, 1024, 128, "Sivrek GPRS", "2.1", 9600, false, true, true, -1},
    {"SivrekPic32WifiBle",
     Sivrek(ue::UnitKind::kSivrekPic32, {.paystation = true, .wifi_ble = true}, 3, 0, 'a', 7), true,
     6, "128Mbit", 4096, 4096, 512, "Sivrek WiFi BLE", "3.0 alpha 7 Betalstation Cam", 9600, true,
     true, true, -1},
    {"SivrekOldFirmware", Sivrek(ue::UnitKind::kSivrek32Mbit, {}, 0, 7, 'c', 0), true, 4, "32Mbit",
     4224, 1024, 128, "Sivrek", "0.7 Cam", 9600, false, false, false, -1},
    {"PathvaneCurrent", ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent), false, 3, "AT45DB041",
     264, 2048, 128, "Pathvane", "2.9T (Modell 3) 0x41", 9600, false, false, true, 54065},
    {"PathvaneFtdi9600", ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi9600), false, 2, "24FC512", 32,
     2048, 0, "Pathvane", "1.2 (Modell 2) 0x01", 9600, false, false, false, 6552},
    {"PathvaneFtdi4800", ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi4800), false, 1, "24FC256", 32,
     1024, 0, "Pathvane", "0.9 (Modell 1) 0x00", 4800, false, false, false, 3275},
};

class IdentifyTest : public ConnectTest, public ::testing::WithParamInterface<KindCase> {};

// Runs one whole session per kind, and the checks after Disconnect rely on the state built up by
// the ones before it.
TEST_P(IdentifyTest, ConnectsAndDisconnects) {
  const KindCase& c = GetParam();
  Plug(c.unit);
  TPathvaneSivrek& d = Device();
  // A value no Pathvane row expects, so the Sivrek rows can show that Connect does not write the
  // field.
  d.MaxCam = -1;

  // The third argument lets the older units behind the FTDI bridge be found; with false there they
  // are not probed.
  ASSERT_TRUE(d.Connect(true, true, true, false)) << d.ErrorString;
  EXPECT_TRUE(d.IsConnected);
  EXPECT_EQ(d.Portname, unit_->Path());
  EXPECT_EQ(d.IsSivrek, c.sivrek);
  EXPECT_EQ(d.IsPathvane, !c.sivrek);
  EXPECT_EQ(d.IsModel, c.model);
  EXPECT_EQ(d.MemoryTypeString, c.memory);
  EXPECT_EQ(d.pagesize, c.pagesize);
  EXPECT_EQ(d.pages, c.pages);
  EXPECT_EQ(d.flashsize, uint32_t{c.pagesize} * c.pages);
  EXPECT_EQ(d.eepromsize, c.eepromsize);
  EXPECT_EQ(d.UnitNameString, c.unit_name);
  EXPECT_EQ(d.UnitVersionString, c.version);
  EXPECT_EQ(d.init_bps, c.init_bps);
  EXPECT_EQ(d.IsPic32, c.pic32);
  EXPECT_EQ(d.IsFlashChecksum, c.flash_checksum);
  EXPECT_EQ(d.IsGPSTalkCapable, c.gps_talk);
  EXPECT_EQ(d.MaxCam, c.max_cam);
  // A failed Sivrek probe on the way to a Pathvane must not remain as an error once the connection
  // succeeds.
  EXPECT_EQ(d.Error, 0);
  // The FTDI bridge carries no Sivrek units, so only the Microchip bridge is probed for one.
  const bool sivrek_probe_failed = !c.sivrek && !ue::IsFtdiKind(c.unit.kind);
  EXPECT_EQ(d.SivrekAttachError, sivrek_probe_failed ? -1 : 0);
  EXPECT_EQ(d.PathvaneAttachError, 0);
  EXPECT_EQ(d.GeneralAttachError, 0);
  // None of the units in the table yields a journal date, not even the one with the tripbook
  // option.
  EXPECT_EQ(d.LatestLogg, NoJournal());
  EXPECT_EQ(d.VerHi, c.unit.version_hi);
  EXPECT_EQ(d.VerLo, c.unit.version_lo);

  ASSERT_TRUE(d.Disconnect());
  EXPECT_FALSE(d.IsConnected);
  EXPECT_TRUE(d.Portname.empty());
  // The path moves from Portname to LastPortname, which IsAttached(true) later compares with the
  // port it finds.
  EXPECT_EQ(d.LastPortname, unit_->Path());
  EXPECT_FALSE(Norcom()->PortOpen);
  // The family flags stay until the next Connect.
  EXPECT_EQ(d.IsSivrek, c.sivrek);
  // Both families hand the link to the GPS receiver when command mode ends.
  EXPECT_TRUE(unit_->Model().InPassThrough());
  // The last command differs by family and the letters are case-sensitive: a Sivrek leaves command
  // mode on 'b', a Pathvane on 'D'.
  EXPECT_EQ(Letters().back(), c.sivrek ? 'b' : 'D');
}

// GoogleTest requires the generated names to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, IdentifyTest, ::testing::ValuesIn(kKinds), CaseName());

struct SivrekVersionCase {
  const char* name;
  uint8_t hi, lo;
  char build_kind;
  uint8_t build_number;
  const char* version;
  const char* version_type;
  // Differs from build_number just for the unknown kind, where the stored 9 becomes 0.
  uint8_t build_number_after;
  bool flash_checksum;
};

void PrintTo(const SivrekVersionCase& c, std::ostream* os) {
  *os << c.name;
}

// A release shows its number only when it is not 0 (2.1, but 1.7 release 6), while a beta shows
// even 0. Flash checksums depend on the kind as well as the version: 1.8 alpha 2 lacks them and
// 1.8 beta 0 has them.
const SivrekVersionCase kVersions[] = {
    {"Beta", 1, 9, 'b', 3, "1.9 beta 3 Cam", "beta", 3, true},
    {"Release", 2, 1, 'c', 0, "2.1 Cam", "release", 0, true},
    {"ReleaseWithNumber", 1, 7, 'c', 6, "1.7 release 6 Cam", "release", 6, true},
    {"Alpha18", 1, 8, 'a', 2, "1.8 alpha 2 Cam", "alpha", 2, false},
    {"Beta18", 1, 8, 'b', 0, "1.8 beta 0 Cam", "beta", 0, true},
    {"UnknownKind", 1, 5, 'x', 9, "1.5 alpha 0 Cam", "alpha", 0, false},
    {"NoKindBefore11", 1, 0, 'b', 3, "1.0 Cam", "", 3, false},
    {"Firmware08", 0, 8, 'c', 0, "0.8 Cam", "", 0, false},
};

class SivrekVersionTest : public ConnectTest,
                          public ::testing::WithParamInterface<SivrekVersionCase> {};

TEST_P(SivrekVersionTest, BuildsVersionText) {
  const SivrekVersionCase& c = GetParam();
  ue::UnitDescription unit = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {}, c.hi, c.lo);
  SetSivrekEeprom(unit, c.build_kind, c.build_number);
  Plug(unit);
  ASSERT_TRUE(Device().Connect(true, false, false, false)) << Device().ErrorString;
  EXPECT_EQ(Device().UnitVersionString, c.version);
  EXPECT_EQ(Device().VersionType, c.version_type);
  // Connect overwrites the EEPROM copy in memory: kind 'x' with number 9 is treated as alpha 0, so
  // code reading this field later sees 0.
  EXPECT_EQ(Device().SivrekEE.BV_subversion, c.build_number_after);
  EXPECT_EQ(Device().IsFlashChecksum, c.flash_checksum);
}

INSTANTIATE_TEST_SUITE_P(Versions, SivrekVersionTest, ::testing::ValuesIn(kVersions), CaseName());

// VersionType is written for Sivrek units alone, so after a Pathvane connection it still holds
// whatever an earlier one left.
TEST_F(ConnectTest, PathvaneVersionLeavesVersionTypeAlone) {
  Plug(ue::UnitKind::kPathvaneCurrent);
  Device().VersionType = "beta";
  ASSERT_TRUE(Device().Connect(true, true, false, false));
  EXPECT_EQ(Device().VersionType, "beta");
  EXPECT_TRUE(Device().IsCam);
  EXPECT_TRUE(Device().IsTripbook);
  EXPECT_TRUE(Device().IsFirmwareUpdateable);
}

struct PathvaneEepromCase {
  uint8_t lo;
  uint16_t eepromsize;
  // Covers two effects at once: the 'J' command is sent, and the firmware counts as updateable.
  bool loads;
};

class PathvaneEepromTest : public ConnectTest,
                           public ::testing::WithParamInterface<PathvaneEepromCase> {};

// Firmware after 2.4 has its EEPROM read at connection.
TEST_P(PathvaneEepromTest, LoadsEepromFromFirmware25) {
  // Replacing the identification of an otherwise current unit leaves the version as the thing
  // under test: 2.4 gives EEPROM size 0, 2.5 gives 128.
  ue::PathvaneIdentity identity;
  identity.version_hi = 2;
  identity.version_lo = GetParam().lo;
  ue::UnitDescription unit = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
  unit.identification = ue::PathvaneIdentification(identity);
  Plug(unit);
  ASSERT_TRUE(Device().Connect(false, true, false, false));
  EXPECT_EQ(Device().eepromsize, GetParam().eepromsize);
  EXPECT_EQ(Device().IsFirmwareUpdateable, GetParam().loads);
  EXPECT_EQ(Letters().find('J') != std::string::npos, GetParam().loads);
}

INSTANTIATE_TEST_SUITE_P(Versions, PathvaneEepromTest,
                         ::testing::Values(PathvaneEepromCase{4, 0, false},
                                           PathvaneEepromCase{5, 128, true}));

// A second Connect returns true early, whatever it is asked to look for: here it no longer asks
// for a Sivrek, yet the Sivrek stays connected.
TEST_F(ConnectTest, ConnectWhileConnectedOnlyResetsAttachCodes) {
  Plug(ue::UnitKind::kSivrek32Mbit);
  TPathvaneSivrek& d = Device();
  ASSERT_TRUE(d.Connect(true, false, false, false));
  const size_t heard = unit_->Heard().size();
  // Non-zero marks, so that a reset can be told from a field left alone. GPSUARTErrors is marked
  // too, because it must survive.
  d.SivrekAttachError = 7;
  d.PathvaneAttachError = 8;
  d.GeneralAttachError = 9;
  d.GPSUARTErrors = 3;
  EXPECT_TRUE(d.Connect(false, true, true, true));
  EXPECT_EQ(d.SivrekAttachError, 0);
  EXPECT_EQ(d.PathvaneAttachError, 0);
  EXPECT_EQ(d.GeneralAttachError, 0);
  EXPECT_EQ(d.GPSUARTErrors, 3);
  EXPECT_TRUE(d.IsSivrek);
  // An unchanged count shows that no new command reached the unit.
  EXPECT_EQ(unit_->Heard().size(), heard);
}

// Having nothing to end counts as success, and no port is recorded as the last one.
TEST_F(ConnectTest, DisconnectWhenNotConnectedIsTrue) {
  EXPECT_TRUE(Device().Disconnect());
  EXPECT_TRUE(Device().LastPortname.empty());
}

struct SerialCase {
  ue::UnitKind kind;
  uint64_t serial;
};

class SerialTest : public ConnectTest, public ::testing::WithParamInterface<SerialCase> {};

TEST_P(SerialTest, GivesTheUnitsSerialNumber) {
  Plug(GetParam().kind);
  // Without a connection GetSerial returns 1 rather than failing, so callers must not take 1 for a
  // unit's real number.
  EXPECT_EQ(Device().GetSerial(), 1u);
  ASSERT_TRUE(Device().Connect(true, true, true, false));
  EXPECT_EQ(Device().GetSerial(), GetParam().serial);
}

INSTANTIATE_TEST_SUITE_P(Families, SerialTest,
                         ::testing::Values(SerialCase{ue::UnitKind::kSivrekPic32, 1000001},
                                           SerialCase{ue::UnitKind::kPathvaneCurrent, 12345}));

}  // namespace
}  // namespace connect_test
