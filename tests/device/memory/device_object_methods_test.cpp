// The device object offers the position operations under their own names.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "device/pathvane_sivrek.h"

namespace {

// Calls the conversion, bearing, country and display methods on a plain device object with known
// values, which shows that they work with no unit or memo attached.
TEST(DeviceObjectPositions, DelegatesToThePositionModules) {
  TPathvaneSivrek device;
  const Pic32 one = device.FloatToPic32(1.0f);
  EXPECT_EQ(one.Exp, 0x7F);
  EXPECT_EQ(device.Pic32ToFloat(one), 1.0f);
  float out = 0;
  // An exponent of 0xFF is that of infinities and NaNs, so the conversion is refused and out
  // becomes NaN instead of keeping its 0.
  EXPECT_FALSE(device.TryPic32ToFloat(Pic32{0xFF, 0, 0, 0}, out));
  EXPECT_TRUE(std::isnan(out));
  EXPECT_EQ(device.DecodeSpeedbits(0x0E), 130);
  EXPECT_EQ(device.BearingBitsToName(0x31), "nord");
  EXPECT_EQ(device.BearingToDegrees(12), 225.0f);
  EXPECT_EQ(device.GetXmlBearing(12), 5);
  EXPECT_EQ(device.GetCountry(60.1f, 19.9f), "ax");
  // The ring repeats its first corner: a triangle (0,0), (0,10), (10,10), with lat 2, lon 8 on the
  // inner side of the diagonal.
  const std::array<float, 4> lat = {0, 0, 10, 0};
  const std::array<float, 4> lon = {0, 10, 10, 0};
  EXPECT_TRUE(device.PointInPoly(2, 8, lat, lon));

  KameraPos kp;
  kp.lat = 64.1f;
  kp.lon = -21.9f;
  kp.Speed = 90;
  // 0x74 turns into 0x1B in a file record and must come back as 0x74 in both position types.
  kp.flags = 0x70 | 4;
  const FileRecord fr = device.KameraPosToFileRecord(kp);
  EXPECT_EQ(fr.Flags, 0x1B);
  EXPECT_EQ(device.FileRecordToKameraPos(fr).flags, 0x74);
  EXPECT_EQ(device.FileRecordToMemPos(fr).memflags, 0x74);
  EXPECT_EQ(device.MemPosToFileRecord(device.FileRecordToMemPos(fr)).Flags, 0x1B);
  EXPECT_EQ(device.DisplayCam(kp),
            "Lat: 64.10000 Lon: -21.90000 hastighet: 90 riktning: syd Landkod: is");
  EXPECT_EQ(device.DisplayCam(fr), device.DisplayCam(kp));
  EXPECT_DOUBLE_EQ(device.TimeStampToDateTime(device.DateTimeToTimeStamp(45000.5)), 45000.5);
}

}  // namespace
