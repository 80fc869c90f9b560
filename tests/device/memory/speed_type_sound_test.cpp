// Speed types asked of an emulated Sivrek unit, and sounds played on it.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "connected_unit.h"

namespace {

using unit_test_support::ConnectedUnitTest;
namespace ue = tools::unit_emulator;

using SpeedSoundTest = ConnectedUnitTest;

// Describes a unit with two speed types: one with a distinct value in nearly every field, so that
// swapped fields show up, and one with values that have no meaning.
ue::UnitDescription SivrekWithSpeedType() {
  ue::UnitDescription d = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {}, 1, 9);
  // 50 km/h reported, Friday 07:30, main 60 (code 7), alternative 30 (code 4), codes 1..7.
  d.speed_limits[0x0123] = {50, 16, 7, 30, 0x47, 1, 2, 3, 4, 5, 6, 7};
  // Day value 3 matches no weekday and gives "okänd"; the speed code 15 in the low half of 0xFF
  // gives 255.
  d.speed_limits[0x0124] = {0, 3, 0, 0, 0xFF, 255, 255, 255, 0, 255, 255, 0};
  return d;
}

TEST_F(SpeedSoundTest, SpeedTypeIsDecodedFromTheAnswer) {
  ConnectTo(SivrekWithSpeedType());
  ASSERT_TRUE(Device().SpeedTypeToSpeedLimit(0x0123)) << Device().ErrorString;
  const SpeedTypeStruct& s = Device().SivrekSpeedType;
  EXPECT_EQ(s.Hastighet, 50);
  EXPECT_EQ(s.Veckodag, "Fredag");
  EXPECT_EQ(s.Timme, 7);
  EXPECT_EQ(s.Minut, 30);
  // The main speed comes from the low half of 0x47 and the alternative from the high half: 7 is 60
  // km/h, 4 is 30 km/h.
  EXPECT_EQ(s.HuvudHastighet, 60);
  EXPECT_EQ(s.AlternativHastighet, 30);
  EXPECT_EQ(s.Datumkod1, 1);
  EXPECT_EQ(s.Dagar2, 7);
  // One lookup costs one request, and connecting leaves nothing in the list. The size is asserted
  // because the next lines index into it.
  ASSERT_EQ(unit_->Heard().size(), 1u);
  EXPECT_EQ(unit_->Heard()[0].letter, 'n');
  EXPECT_EQ(unit_->Heard()[0].address, 0x0123u);

  ASSERT_TRUE(Device().SpeedTypeToSpeedLimit(0x0124));
  EXPECT_EQ(Device().SivrekSpeedType.Veckodag, "okänd");
  EXPECT_EQ(Device().SivrekSpeedType.HuvudHastighet, 255);
}

struct SpeedFault {
  const char* name;
  ue::Fault fault;
};

class SpeedTypeFaultTest : public ConnectedUnitTest,
                           public ::testing::WithParamInterface<SpeedFault> {};

// The first lookup fills SivrekSpeedType with known values. The failed one asks for 0x0124, whose
// answer would give "okänd" and 255, so finding the old values shows that a bad answer is rejected
// before anything is stored.
TEST_P(SpeedTypeFaultTest, LeavesTheSpeedTypeAlone) {
  ue::EmulatedUnit& unit = ConnectTo(SivrekWithSpeedType());
  ASSERT_TRUE(Device().SpeedTypeToSpeedLimit(0x0123));
  Device().SetTimeouts(0, 0, 300, 2, 1000);
  // Injected after the good lookup, so the starting values are read without a fault.
  unit.Inject(GetParam().fault);
  EXPECT_FALSE(Device().SpeedTypeToSpeedLimit(0x0124));
  EXPECT_EQ(Device().SivrekSpeedType.Veckodag, "Fredag");
  EXPECT_EQ(Device().SivrekSpeedType.HuvudHastighet, 60);
}

INSTANTIATE_TEST_SUITE_P(Faults, SpeedTypeFaultTest,
                         ::testing::Values(SpeedFault{"Short", ue::Fault::Short(4).On('n')},
                                           SpeedFault{"Refused", ue::Fault::Flags(0x20).On('n')}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(SpeedSoundTest, SoundNumberIsPassedThrough) {
  ConnectTo(SivrekWithSpeedType());
  EXPECT_TRUE(Device().PlaySound(7));
  EXPECT_TRUE(Device().PlaySound(200));
  EXPECT_EQ(unit_->Model().SoundsPlayed(), (std::vector<uint8_t>{7, 200}));
  // Sounds are requested with letter 'm'; an error status in the answer makes PlaySound return
  // false.
  unit_->Inject(ue::Fault::Status(0x15).On('m'));
  EXPECT_FALSE(Device().PlaySound(3));
}

TEST_F(SpeedSoundTest, APathvaneUnitHasNeither) {
  ConnectTo(ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent));
  EXPECT_FALSE(Device().SpeedTypeToSpeedLimit(1));
  EXPECT_FALSE(Device().PlaySound(1));
  // Both calls are refused before anything is sent, so the unit hears no request at all.
  EXPECT_TRUE(unit_->Heard().empty());
}

}  // namespace
