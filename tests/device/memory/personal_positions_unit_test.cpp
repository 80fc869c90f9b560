// Personal positions read from emulated units of both families (source 0), including the
// Pathvane configuration check, memory probe and rewrite.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "connected_unit.h"
#include "position_images.h"

namespace {

using namespace position_images;
using unit_test_support::ConnectedUnitTest;
namespace ue = tools::unit_emulator;

constexpr uint32_t kCamStart = 0x400;
constexpr uint32_t kCamRecords = 5;
// Five cameras of 10 bytes put the first personal position at 0x400 + 50 = 0x432.
constexpr uint32_t kPersonalAt = kCamStart + kCamRecords * 10;

// Describes a unit whose flash holds three personal positions whatever the argument is; personal
// sets just the number stated in the EEPROM. With 0 the same records must be ignored.
ue::UnitDescription SivrekWithPositions(uint16_t personal) {
  ue::UnitDescription d = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {}, 1, 9);
  SivrekImage image(0x2000, 0xFF);
  image.Area(FlashAreaType::Cam, kCamStart, kCamStart + 30 * 10 - 1, kCamRecords);
  // The personal position between the two: erased.
  PutCamerasAndPositions(
      image.bytes, kCamStart, CameraRow(kCamRecords, 57.7f, 11.9f, 0, 0.01f),
      {Kamera{59.33f, 18.07f, 50, 12}, std::nullopt, Kamera{62.0f, -6.8f, 90, 2}});
  // Covers the first 0x2000 bytes of the unit's flash and leaves the rest as described, so the
  // flash has to be at least that large.
  std::copy(image.bytes.begin(), image.bytes.end(), d.flash.begin());
  SetPersonalCamPos(d.eeprom, personal);
  return d;
}

using PersonalUnitTest = ConnectedUnitTest;

TEST_F(PersonalUnitTest, SivrekPositionsAreReadAfterTheCameras) {
  ConnectTo(SivrekWithPositions(3));
  ASSERT_TRUE(Device().GetPersonalCams(0)) << Device().ErrorString;
  EXPECT_EQ(Device().NumCam, 5);
  EXPECT_EQ(Device().NumPC, 2);
  // The erased middle position is counted as bad and leaves no gap in the list.
  EXPECT_EQ(Device().NumBadPC, 1);
  ASSERT_EQ(Device().PersonalCamList.size(), 2u);
  EXPECT_STREQ(Device().PersonalCamList[0].CountryCode, "se");
  EXPECT_EQ(Device().PersonalCamList[0].Bearing, 12);
  EXPECT_STREQ(Device().PersonalCamList[1].CountryCode, "fo");
  // The EEPROM, the index, then exactly the three personal records.
  std::vector<std::pair<uint32_t, uint32_t>> reads;
  for (const ue::HeardCommand& c : unit_->Heard()) {
    if (c.letter == 'e') reads.emplace_back(c.address, c.length);
  }
  // The index takes 162 bytes from address 0 and the positions 3 * 10 = 30 bytes. One longer or
  // extra read would fail this, so it also guards the time spent on the line.
  EXPECT_EQ(reads, (std::vector<std::pair<uint32_t, uint32_t>>{{0, 162}, {kPersonalAt, 30}}));
  EXPECT_EQ(Letters().front(), 'g');
}

TEST_F(PersonalUnitTest, SivrekWithoutPersonalPositionsReadsNoPositions) {
  ConnectTo(SivrekWithPositions(0));
  ASSERT_TRUE(Device().GetPersonalCams(0)) << Device().ErrorString;
  EXPECT_EQ(Device().NumCam, 5);
  EXPECT_EQ(Device().NumPC, 0);
  EXPECT_FALSE(Device().PersonalCamListUsed);
  const std::string letters = Letters();
  EXPECT_EQ(letters.front(), 'g');
  // The one 'e' command is the read of the index; with a count of 0 no second read follows.
  EXPECT_EQ(std::count(letters.begin(), letters.end(), 'e'), 1);
}

TEST_F(PersonalUnitTest, SivrekWithAFailedReadHasAnEmptyList) {
  ue::EmulatedUnit& unit = ConnectTo(SivrekWithPositions(3));
  // The fault begins after one 'e' command, so the index still arrives and the read of the
  // positions gets no answer.
  unit.Inject(ue::Fault::Silent().On('e').After(1));
  Device().SetTimeouts(0, 0, 300, 2, 1000);
  EXPECT_FALSE(Device().GetPersonalCams(0));
  EXPECT_EQ(Device().NumPC, 0);
  EXPECT_TRUE(Device().PersonalCamList.empty());
  EXPECT_NE(Device().Error, 0);
}

// Replaces the start of a standard unit's flash. The argument must not be longer than that flash.
ue::UnitDescription PathvaneCurrent(const std::vector<uint8_t>& flash_start) {
  ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
  std::copy(flash_start.begin(), flash_start.end(), d.flash.begin());
  return d;
}

TEST_F(PersonalUnitTest, PathvanePersonalRecordsAreReadFromTheUnit) {
  std::vector<uint8_t> flash(16 + 4 * 10, 0xFF);
  PutPathvaneConfig(flash, 4);
  PutMemPos(flash, 16, 59.33f, 18.07f, 0x20 | 1, 30);
  PutMemPos(flash, 26, 59.40f, 18.10f, 0x01, 50);
  PutMemPos(flash, 36, 60.1f, 19.9f, 0x20 | 6, 70);
  PutMemPos(flash, 46, 0.2f, 0.3f, 0x20, 70);
  ConnectTo(PathvaneCurrent(flash));
  ASSERT_TRUE(Device().GetPersonalCams(0)) << Device().ErrorString;
  EXPECT_EQ(Device().NumCam, 4);
  EXPECT_EQ(Device().NumPC, 2);
  // Three of the four records are personal. The one at 0.2, 0.3 is too close to 0, 0 and is
  // counted as bad.
  EXPECT_EQ(Device().NumBadPC, 1);
  ASSERT_EQ(Device().PersonalCamList.size(), 2u);
  EXPECT_STREQ(Device().PersonalCamList[1].CountryCode, "ax");
  // Nothing is written to a unit whose configuration fits.
  EXPECT_EQ(Letters().find('G'), std::string::npos);
}

TEST_F(PersonalUnitTest, PathvaneConfigurationThatDoesNotFitIsRewritten) {
  // Memory type 3 does not fit this model, and the block claims seven positions that must not be
  // read.
  std::vector<uint8_t> flash(16, 0xFF);
  PutPathvaneConfig(flash, 7, 3);
  ue::EmulatedUnit& unit = ConnectTo(PathvaneCurrent(flash));
  // The call fails even though the block is repaired: the rewritten block states no positions, so
  // there is nothing to list from it.
  EXPECT_FALSE(Device().GetPersonalCams(0));
  EXPECT_TRUE(Device().PersonalCamList.empty());
  EXPECT_EQ(Device().Pathvane_Config.MemoryType, 5);
  // MaxPos 0, ConfigBits 0, DisplayMode 1, Brightness 0, MemoryType 5, CheckNumber kept,
  // Hi_Trigger 0, Lo_Trigger 0, FlashLayoutVersion 0, TimeBeforeWarning 17,
  // AllowedOverspeed 0, LoadedWithVer 22.
  const std::vector<uint8_t> expected = {0, 0, 0, 1, 0, 5, 8, 9, 10, 11, 0, 0, 0, 17, 0, 22};
  EXPECT_EQ(unit.Model().FlashRange(0, 16), expected);
}

// The one rule both the read and the hosts' backup before it follow.
TEST_F(PersonalUnitTest, WhichConfigurationBlocksNeedTheReset) {
  struct Fit {
    int32_t model;
    uint8_t memory_type;
    bool reset;
  };
  // Models 0 and 1 accept types 1 and 2, model 3 accepts 5, and model 2 needs no reset for either
  // type tried here. A type that fits one model can thus demand a reset on another: 5 does so on
  // model 0.
  const Fit table[] = {{0, 0, true},  {0, 1, false}, {0, 2, false}, {0, 5, true},
                       {1, 1, false}, {1, 2, false}, {1, 7, true},  {2, 0, false},
                       {2, 5, false}, {3, 5, false}, {3, 1, true},  {3, 0xFF, true}};
  for (const Fit& f : table) {
    Device().IsModel = f.model;
    CFG config{};
    config.MemoryType = f.memory_type;
    // The decision takes the model from the device and the type from the block passed in, so a
    // host can ask before anything is written.
    EXPECT_EQ(Device().PathvaneConfigNeedsReset(config), f.reset)
        << "model " << f.model << ", memory type " << int{f.memory_type};
  }
}

// One unit to probe: memory is its real flash size, and the next two fields say what the probe
// must conclude and leave behind.
struct ProbeCase {
  const char* name;
  ue::UnitKind kind;
  std::size_t memory;
  uint8_t memory_type;     // found by the probe, 0 when none is made
  uint8_t written_at_top;  // what the 32 bytes at 0x7FE0 hold afterwards
};

class PathvaneProbeTest : public ConnectedUnitTest,
                          public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(PathvaneProbeTest, OlderModelsWithAnUnknownMemoryType) {
  const ProbeCase& c = GetParam();
  ue::UnitDescription d = ue::DescribeUnit(c.kind);
  // The fill 0x33 differs from both probe patterns, so untouched bytes can be told apart. It must
  // come before the configuration block, which it would otherwise erase.
  d.flash.assign(c.memory, 0x33);
  // Memory type 0 does not fit model 1, which is what sets off the probe.
  PutPathvaneConfig(d.flash, 0, 0);
  ue::EmulatedUnit& unit = ConnectTo(d);
  // The list is refused also when the probe finds the memory type, as with the rewrite above.
  EXPECT_FALSE(Device().GetPersonalCams(0));
  EXPECT_TRUE(Device().PersonalCamList.empty());
  const std::vector<uint8_t> flash = unit.Flash();
  if (c.memory_type == 0) {
    // Model 2 is not probed: the unknown type refuses the list and nothing is written.
    EXPECT_EQ(Letters().find('G'), std::string::npos);
    EXPECT_EQ(flash[5], 0);
    return;
  }
  EXPECT_EQ(Device().Pathvane_Config.MemoryType, c.memory_type);
  // The type found must be in the unit's own flash as well as in the device's copy, or the next
  // connection would probe again.
  EXPECT_EQ(flash[5], c.memory_type);
  EXPECT_EQ(flash[10], 53);  // model 1: Hi_Trigger 53, Brightness 255
  EXPECT_EQ(flash[4], 255);
  // These are the last 32 bytes of a 32K memory. They end as 0xAA there and as 0x55 in a 64K one,
  // matching types 1 and 2.
  EXPECT_TRUE(std::all_of(flash.begin() + 0x7FE0, flash.begin() + 0x8000,
                          [&](uint8_t b) { return b == c.written_at_top; }));
}

// The first two rows differ in memory size alone, so the type found can only come from the probe.
// The third has 64K like the second but is another model, and keeps type 0.
INSTANTIATE_TEST_SUITE_P(
    Models, PathvaneProbeTest,
    ::testing::Values(ProbeCase{"Memory32K", ue::UnitKind::kPathvaneFtdi4800, 0x8000, 1, 0xAA},
                      ProbeCase{"Memory64K", ue::UnitKind::kPathvaneFtdi4800, 0x10000, 2, 0x55},
                      ProbeCase{"Model2NotProbed", ue::UnitKind::kPathvaneFtdi9600, 0x10000, 0,
                                0x33}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
