/*
 * Checks how packed codes turn into bearings, speeds and weekdays, and how a twelve-byte answer is
 * split into its fields using the same codes. Bearings and speeds use four bits and ignore the
 * rest of the byte, whereas a weekday must match the whole byte. Codes without a meaning give a
 * fixed fallback instead of an error.
 */
#include "device/memory/position_codes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

struct BearingCase {
  uint8_t bits;
  const char* name;
  float degrees;
  uint8_t sector;
};

class BearingTest : public testing::TestWithParam<BearingCase> {};

// Puts one code through three functions, so the name, the degrees and the sector cannot drift
// apart.
TEST_P(BearingTest, NameDegreesAndSector) {
  const auto& c = GetParam();
  EXPECT_EQ(BearingBitsToName(c.bits), c.name);
  EXPECT_EQ(BearingToDegrees(c.bits), c.degrees);
  EXPECT_EQ(GetXmlBearing(c.bits), c.sector);
}

// Bits 1, 2, 4 and 8 are north, east, south and west, and two neighbours combine: 12 = 4 + 8 is
// southwest, 225 degrees, sector 225 / 45 = 5. Opposite or more than two directions are invalid,
// as is none. Invalid codes give -1 degrees but sector 0, the same as north, so the sector alone
// cannot reveal them.
INSTANTIATE_TEST_SUITE_P(
    AllLowNibbles, BearingTest,
    testing::Values(BearingCase{0, "ogiltig", -1, 0}, BearingCase{1, "nord", 0, 0},
                    BearingCase{2, "öst", 90, 2}, BearingCase{3, "nordöst", 45, 1},
                    BearingCase{4, "syd", 180, 4}, BearingCase{5, "ogiltig", -1, 0},
                    BearingCase{6, "sydöst", 135, 3}, BearingCase{7, "ogiltig", -1, 0},
                    BearingCase{8, "väst", 270, 6}, BearingCase{9, "nordväst", 315, 7},
                    BearingCase{10, "ogiltig", -1, 0}, BearingCase{11, "ogiltig", -1, 0},
                    BearingCase{12, "sydväst", 225, 5}, BearingCase{13, "ogiltig", -1, 0},
                    BearingCase{14, "ogiltig", -1, 0}, BearingCase{15, "ogiltig", -1, 0},
                    // Only the low four bits count.
                    BearingCase{0x31, "nord", 0, 0}, BearingCase{0xFC, "sydväst", 225, 5},
                    BearingCase{0x70, "ogiltig", -1, 0}));

TEST(SpeedCodes, DecodeTheLowNibble) {
  const std::array<uint16_t, 16> expected = {5,  10, 15, 20,  30,  40,  50,  60,
                                             70, 80, 90, 100, 110, 120, 130, 255};
  for (unsigned code = 0; code < 16; ++code) {
    EXPECT_EQ(DecodeSpeedbits(static_cast<uint8_t>(code)), expected[code]);
    // With 0xA0 in the upper half the result must be the same, since one byte can hold two speed
    // codes.
    EXPECT_EQ(DecodeSpeedbits(static_cast<uint8_t>(0xA0 | code)), expected[code]);
  }
}

struct WeekdayCase {
  uint8_t bits;
  const char* name;
};

class WeekdayTest : public testing::TestWithParam<WeekdayCase> {};

TEST_P(WeekdayTest, Name) {
  EXPECT_EQ(SpeedTypeWeekday(GetParam().bits), GetParam().name);
}

// Each day has one bit, Monday the lowest. No bit, several bits or the eighth bit give the unknown
// name.
INSTANTIATE_TEST_SUITE_P(DayBits, WeekdayTest,
                         testing::Values(WeekdayCase{1, "Måndag"}, WeekdayCase{2, "Tisdag"},
                                         WeekdayCase{4, "Onsdag"}, WeekdayCase{8, "Torsdag"},
                                         WeekdayCase{16, "Fredag"}, WeekdayCase{32, "Lördag"},
                                         WeekdayCase{64, "Söndag"}, WeekdayCase{0, "okänd"},
                                         WeekdayCase{3, "okänd"}, WeekdayCase{128, "okänd"},
                                         WeekdayCase{255, "okänd"}));

TEST(SpeedTypeAnswer, FillsEveryField) {
  // The byte 0xB8 holds two speeds: low half 8 is 70 and high half 11 is 100. The later bytes all
  // differ, so two swapped fields would be noticed.
  const std::array<uint8_t, 12> answer = {70, 16, 7, 45, 0xB8, 1, 2, 3, 4, 5, 6, 255};
  const SpeedTypeStruct s = SpeedTypeFromAnswer(answer);
  EXPECT_EQ(s.Hastighet, 70);
  EXPECT_EQ(s.Veckodag, "Fredag");
  EXPECT_EQ(s.Timme, 7);
  EXPECT_EQ(s.Minut, 45);
  EXPECT_EQ(s.HuvudHastighet, 70);        // code 8
  EXPECT_EQ(s.AlternativHastighet, 100);  // code 11
  EXPECT_EQ(s.Datumkod1, 1);
  EXPECT_EQ(s.Tidkod1, 2);
  EXPECT_EQ(s.Tidkod2, 3);
  EXPECT_EQ(s.Dagar1, 4);
  EXPECT_EQ(s.Datumkod2, 5);
  EXPECT_EQ(s.Tidkod21, 6);
  EXPECT_EQ(s.Dagar2, 255);
}

TEST(SpeedTypeAnswer, TwoDayBitsAreAnUnknownWeekday) {
  // 3 is Monday and Tuesday together. 0xF0 tries both ends of the speed table: code 0 gives 5 and
  // code 15 gives 255.
  const std::array<uint8_t, 12> answer = {50, 3, 0, 0, 0xF0, 0, 0, 0, 0, 0, 0, 0};
  const SpeedTypeStruct s = SpeedTypeFromAnswer(answer);
  EXPECT_EQ(s.Veckodag, "okänd");
  EXPECT_EQ(s.HuvudHastighet, 5);
  EXPECT_EQ(s.AlternativHastighet, 255);
}

}  // namespace
