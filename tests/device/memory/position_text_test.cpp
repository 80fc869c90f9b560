/*
 * Checks the text shown for a camera: coordinates with five decimals, speed, bearing in words and
 * country code. FormatCoordinate is tested alone first, then through DisplayCam for both record
 * types, where the country is looked up from the coordinates.
 */
#include "device/memory/position_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "device/base/record_bytes.h"
#include "device/memory/position_pic32.h"

namespace {

struct FormatCase {
  double value;
  const char* text;
};

class FormatCoordinateTest : public testing::TestWithParam<FormatCase> {};

// The value is rounded to five decimals and to eight significant digits, whichever is coarser.
// 1234.56789 keeps 1234.5679 and is padded to 1234.56790. A value that rounds to zero loses its
// minus sign.
TEST_P(FormatCoordinateTest, FiveDecimalsAtMostEightDigits) {
  EXPECT_EQ(FormatCoordinate(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Values, FormatCoordinateTest,
    testing::Values(FormatCase{59.33, "59.33000"}, FormatCase{-21.9, "-21.90000"},
                    FormatCase{0.0, "0.00000"}, FormatCase{-0.0, "0.00000"},
                    FormatCase{-0.000001, "0.00000"}, FormatCase{0.000005, "0.00001"},
                    FormatCase{179.999996, "180.00000"}, FormatCase{123.456789, "123.45679"},
                    // Beyond eight digits the rest are zeros.
                    FormatCase{1234.56789, "1234.56790"}, FormatCase{-98765.4321, "-98765.43200"},
                    FormatCase{123456789.0, "123456790.00000"},
                    FormatCase{std::numeric_limits<double>::quiet_NaN(), "NAN"},
                    FormatCase{std::numeric_limits<double>::infinity(), "INF"},
                    FormatCase{-std::numeric_limits<double>::infinity(), "-INF"}));

// 59.33f is really about 59.3300018; the fifth decimal hides the difference.
TEST(FormatCoordinate, FloatsPrintAsTheirNearestFiveDecimals) {
  EXPECT_EQ(FormatCoordinate(59.33f), "59.33000");
  EXPECT_EQ(FormatCoordinate(18.07f), "18.07000");
  EXPECT_EQ(FormatCoordinate(-33.7472f), "-33.74720");
}

TEST(DisplayCam, KameraPos) {
  KameraPos kp;
  kp.lat = 59.33f;
  kp.lon = 18.07f;
  kp.Speed = 70;
  // The low four bits give the bearing, 3 for north-east; the upper bits do not affect the text.
  kp.flags = 0x73;
  EXPECT_EQ(DisplayCam(kp),
            "Lat: 59.33000 Lon: 18.07000 hastighet: 70 riktning: nordöst Landkod: se");
}

TEST(DisplayCam, FileRecordUsesItsOwnFieldsAndLooksTheCountryUp) {
  FileRecord fr;
  std::ranges::fill(RecordBytes(fr), uint8_t{0});
  fr.Latitude = FloatToPic32(62.0f);
  fr.Longitude = FloatToPic32(-6.8f);
  fr.SpeedLimit = 255;
  // 5 combines north and south, which is no direction, so the text says "ogiltig".
  fr.Bearing = 0x05;
  fr.CountryCode[0] = 's';  // stale; not used
  fr.CountryCode[1] = 'e';
  EXPECT_EQ(DisplayCam(fr),
            "Lat: 62.00000 Lon: -6.80000 hastighet: 255 riktning: ogiltig Landkod: fo");
}

TEST(DisplayCam, UnreadablePositionShowsNaNAndNoCountry) {
  FileRecord fr;
  std::ranges::fill(RecordBytes(fr), uint8_t{0});
  fr.Latitude = Pic32{0xFF, 0, 0, 0};
  // Above 255, to show that the file record's speed is printed from both of its bytes.
  fr.SpeedLimit = 1000;
  fr.Bearing = 8;
  EXPECT_EQ(DisplayCam(fr), "Lat: NAN Lon: 0.00000 hastighet: 1000 riktning: väst Landkod: ");
}

}  // namespace
