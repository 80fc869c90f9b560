/*
 * Converts camera records between two unit layouts, KameraPos and MemPos, and the larger
 * FileRecord, then compares the results by field and by fixed byte offset, so a shifted field
 * fails even when its value is right. Inputs come from raw bytes or from FloatToPic32. A new file
 * record carries the current time, so the tests that inspect times run on the fixture's fixed
 * clock. The way back is checked by turning a FileRecord into a unit record again.
 */
#include "device/memory/position_conversions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "device/base/record_bytes.h"
#include "device/memory/position_pic32.h"
#include "device/memory/position_timestamp.h"
#include "platform/clock.h"

namespace {

// The vector must be exactly as long as the record, because the copy takes its length from the
// vector and not from the record.
template <typename Record>
Record FromBytes(const std::vector<uint8_t>& bytes) {
  Record r;
  EXPECT_EQ(bytes.size(), sizeof r);
  std::ranges::copy(bytes, RecordBytes(r).begin());
  return r;
}

template <typename Record>
std::vector<uint8_t> ToBytes(const Record& r) {
  const auto b = RecordBytes(r);
  return {b.begin(), b.end()};
}

// The bound makes this work for a field that is filled to its last byte and has no terminator; the
// result is then size characters long.
std::string Text(const char* field, std::size_t size) {
  return std::string(field, strnlen(field, size));
}

class ConversionTest : public testing::Test {
 protected:
  // 2024-01-31 10:20:30.456 local time: 120 months on is 2034-01-31.
  void SetUp() override { platform::SetClock(&clock_); }
  // Runs before clock_ is destroyed, so the platform does not keep a pointer to a dead clock.
  void TearDown() override { platform::SetClock(nullptr); }
  platform::FixedClock clock_{platform::EncodeDateTime(2024, 1, 31, 10, 20, 30, 456)};
};

// Stockholm as a Sivrek camera: 59.33f = 0x426D51EC, 18.07f = 0x41908F5C, 50 km/h,
// bearing east (2) with flags bits 4, 5 and 6.
const std::vector<uint8_t> kStockholmCamera = {0xEC, 0x51, 0x6D, 0x42, 0x5C,
                                               0x8F, 0x90, 0x41, 50,   0x72};

TEST_F(ConversionTest, KameraPosBecomesAFileRecordInUse) {
  const FileRecord fr = KameraPosToFileRecord(FromBytes<KameraPos>(kStockholmCamera));
  const std::vector<uint8_t> b = ToBytes(fr);
  // Latitude and longitude as Pic32.
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 8),
            (std::vector<uint8_t>{0x84, 0x6D, 0x51, 0xEC, 0x83, 0x10, 0x8F, 0x5C}));
  EXPECT_EQ(fr.PosClass, 1);
  EXPECT_EQ(fr.PosSubClass, 1);
  // The low four bits of the flags byte: 0x72 & 0x0F = 2.
  EXPECT_EQ(fr.Bearing, 2);
  EXPECT_EQ(fr.Dummy1, 0);
  // The speed limit takes two bytes in the file record, low byte first, although the unit stores
  // one.
  EXPECT_EQ(b[20], 50);
  EXPECT_EQ(b[21], 0);
  EXPECT_EQ(Text(fr.ShortName, 20), "Fartkamera");
  // The text is stored with one byte per character: 0xE4 is the single-byte ä, which makes the
  // description 27 bytes long.
  EXPECT_EQ(Text(fr.Description, 256), "Egenh\xE4ndigt sparad position");
  EXPECT_EQ(Text(fr.CountryCode, 3), "se");
  EXPECT_EQ(fr.PosSource, 2);
  EXPECT_EQ(fr.ReliablePos, 254);
  EXPECT_EQ(fr.Dummy2, 0);
  // Bits 4, 5 and 6 of the unit become 0x10, 0x08 and 0x02, and 0x01 is set for a record in use:
  // together 0x1B.
  EXPECT_EQ(fr.Flags, 0x1B);
  EXPECT_EQ(fr.ErrorFlags, 0);
  EXPECT_TRUE(std::all_of(b.begin() + 322, b.end(), [](uint8_t x) { return x == 0; }));
  // Every byte after the texts' terminators is zero.
  EXPECT_TRUE(std::all_of(b.begin() + 22 + 10, b.begin() + 42, [](uint8_t x) { return x == 0; }));
  // The description starts at offset 42 and its 27 characters end before offset 69; the country
  // code starts at 298.
  EXPECT_TRUE(std::all_of(b.begin() + 42 + 27, b.begin() + 298, [](uint8_t x) { return x == 0; }));
  // The two letters of "se" fill offsets 298 and 299, so this is the terminator.
  EXPECT_EQ(b[300], 0);
}

TEST_F(ConversionTest, NewRecordsAreValidForTenYearsFromNow) {
  const FileRecord fr = KameraPosToFileRecord(FromBytes<KameraPos>(kStockholmCamera));
  const std::vector<uint8_t> b = ToBytes(fr);
  // 2024 is 0x07E8, stored low byte first. The last byte keeps the low eight bits of the
  // milliseconds: 456 - 256 = 200.
  const std::vector<uint8_t> now = {0xE8, 0x07, 1, 31, 10, 20, 30, 456 & 0xFF};
  const std::vector<uint8_t> stop = {0xF2, 0x07, 1, 31, 10, 20, 30, 456 & 0xFF};
  // The same moment is written twice, at offset 8 and as the start of the validity at 304; the end
  // follows at 312.
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 8, b.begin() + 16), now);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 304, b.begin() + 312), now);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 312, b.begin() + 320), stop);
}

// 120 months after 29 February 2024 falls in February 2034, which has 28 days, so the day is cut
// to 28 and does not run over into March.
TEST_F(ConversionTest, ValidityEndsOnTheLastDayOfAShorterMonth) {
  clock_.Set(platform::EncodeDateTime(2024, 2, 29, 8, 0, 0, 0));
  const FileRecord fr = KameraPosToFileRecord(FromBytes<KameraPos>(kStockholmCamera));
  EXPECT_DOUBLE_EQ(TimeStampToDateTime(fr.ValidStop),
                   platform::EncodeDateTime(2034, 2, 28, 8, 0, 0, 0));
}

// Shared by both flag suites; unit_flags holds the bearing in its low four bits, which do not show
// up in file_flags.
struct FlagCase {
  uint8_t unit_flags;
  uint8_t file_flags;
};

class KameraFlagsTest : public testing::TestWithParam<FlagCase> {};

// Bit 6 maps to 0x02, bit 5 to 0x08 and bit 4 to 0x10, with 0x01 set in every case. For 0x79 that
// gives 0x1B and bearing 9, and the way back joins them to 0x79 again.
TEST_P(KameraFlagsTest, MapBothWays) {
  std::vector<uint8_t> bytes = kStockholmCamera;
  bytes[9] = GetParam().unit_flags;
  const FileRecord fr = KameraPosToFileRecord(FromBytes<KameraPos>(bytes));
  EXPECT_EQ(fr.Flags, GetParam().file_flags);
  EXPECT_EQ(fr.Bearing, GetParam().unit_flags & 0x0F);
  EXPECT_EQ(FileRecordToKameraPos(fr).flags, GetParam().unit_flags & 0x7F);
}

INSTANTIATE_TEST_SUITE_P(Bits, KameraFlagsTest,
                         testing::Values(FlagCase{0x70, 0x1B}, FlagCase{0x00, 0x01},
                                         FlagCase{0x40, 0x03}, FlagCase{0x20, 0x09},
                                         FlagCase{0x10, 0x11}, FlagCase{0x79, 0x1B},
                                         // Bit 7 is not used and not carried.
                                         FlagCase{0x81, 0x01}));

class MemFlagsTest : public testing::TestWithParam<FlagCase> {};

// MemPos orders its bits differently from KameraPos: bit 4 maps to 0x02, bit 5 to 0x08, bit 6 to
// 0x10 and bit 7 to 0x04. Bit 7 is in use here, so the way back must return the whole byte without
// a mask.
TEST_P(MemFlagsTest, MapBothWays) {
  MemPos mp{FloatToPic32(60.17f), FloatToPic32(24.94f), GetParam().unit_flags, 80};
  const FileRecord fr = MemPosToFileRecord(mp);
  EXPECT_EQ(fr.Flags, GetParam().file_flags);
  EXPECT_EQ(FileRecordToMemPos(fr).memflags, GetParam().unit_flags);
}

INSTANTIATE_TEST_SUITE_P(Bits, MemFlagsTest,
                         testing::Values(FlagCase{0x00, 0x01}, FlagCase{0x10, 0x03},
                                         FlagCase{0x20, 0x09}, FlagCase{0x40, 0x11},
                                         FlagCase{0x80, 0x05}, FlagCase{0xF3, 0x1F},
                                         FlagCase{0x28, 0x09}));

TEST_F(ConversionTest, MemPosKeepsItsPic32BytesAndNamesTheCountry) {
  // Helsinki, 80 km/h, bearing south-west.
  const MemPos mp{FloatToPic32(60.17f), FloatToPic32(24.94f), 0x2C, 80};
  const FileRecord fr = MemPosToFileRecord(mp);
  // Compares bytes and not floats, since MemPos already holds Pic32 and its coordinates must pass
  // through unchanged.
  EXPECT_EQ(std::memcmp(&fr.Latitude, &mp.lat, 4), 0);
  EXPECT_EQ(std::memcmp(&fr.Longitude, &mp.lon, 4), 0);
  EXPECT_EQ(Text(fr.CountryCode, 3), "fi");
  EXPECT_EQ(Text(fr.ShortName, 20), "Kamera");
  EXPECT_EQ(fr.SpeedLimit, 80);
  EXPECT_EQ(fr.Bearing, 12);
  const MemPos back = FileRecordToMemPos(fr);
  EXPECT_EQ(ToBytes(back), ToBytes(mp));
}

struct ShortNameCase {
  float lat, lon;
  const char* country;
  const char* short_name;
};

// Takes the parameter through WithParamInterface because ConversionTest already derives from
// testing::Test; TestWithParam would add a second copy of that base.
class ShortNameTest : public ConversionTest, public testing::WithParamInterface<ShortNameCase> {};

TEST_P(ShortNameTest, FollowsTheCountry) {
  KameraPos kp = FromBytes<KameraPos>(kStockholmCamera);
  kp.lat = GetParam().lat;
  kp.lon = GetParam().lon;
  const FileRecord fr = KameraPosToFileRecord(kp);
  EXPECT_EQ(Text(fr.CountryCode, 3), GetParam().country);
  EXPECT_EQ(Text(fr.ShortName, 20), GetParam().short_name);
}

// The last point lies in no country, so the code is empty and the name falls back to the one that
// "de" also gets.
INSTANTIATE_TEST_SUITE_P(Countries, ShortNameTest,
                         testing::Values(ShortNameCase{59.33f, 18.07f, "se", "Fartkamera"},
                                         ShortNameCase{59.913f, 10.752f, "no", "Fotoboks"},
                                         ShortNameCase{60.17f, 24.94f, "fi", "Kamera"},
                                         ShortNameCase{52.52f, 13.405f, "de", "Speedcam"},
                                         ShortNameCase{55.0f, 5.0f, "", "Speedcam"}));

TEST_F(ConversionTest, InvalidCoordinatesGetNoCountry) {
  const MemPos mp{Pic32{0xFF, 0, 0, 0}, Pic32{0x00, 0x00, 0x00, 0x01}, 0x01, 30};
  const FileRecord fr = MemPosToFileRecord(mp);
  EXPECT_EQ(Text(fr.CountryCode, 3), "");
  EXPECT_EQ(Text(fr.ShortName, 20), "Speedcam");
  // The unit's bytes are kept as they were.
  EXPECT_EQ(ToBytes(FileRecordToMemPos(fr)), ToBytes(mp));
}

TEST(FileRecordToUnit, DropsEverythingButPositionSpeedBearingAndFlags) {
  FileRecord fr;
  // The filler makes a field that leaks into a unit record visible as 0xEE.
  std::ranges::fill(RecordBytes(fr), uint8_t{0xEE});
  fr.Latitude = FloatToPic32(-2.5f);
  fr.Longitude = FloatToPic32(1.0f);
  fr.SpeedLimit = 0x0132;  // only the low byte fits
  fr.Bearing = 0xF9;
  fr.Flags = 0x1B;
  const KameraPos kp = FileRecordToKameraPos(fr);
  // The bearing 0xF9 is cut to 9 and joined with the mapped flags 0x70, giving 0x79. KameraPos
  // ends with speed and then flags; MemPos has these two bytes the other way round.
  EXPECT_EQ(ToBytes(kp),
            (std::vector<uint8_t>{0x00, 0x00, 0x20, 0xC0, 0x00, 0x00, 0x80, 0x3F, 0x32, 0x79}));
  const MemPos mp = FileRecordToMemPos(fr);
  EXPECT_EQ(ToBytes(mp),
            (std::vector<uint8_t>{0x80, 0xA0, 0x00, 0x00, 0x7F, 0x00, 0x00, 0x00, 0x79, 0x32}));
}

TEST(FileRecordToUnit, AnUnreadablePositionBecomesNaN) {
  FileRecord fr;
  std::ranges::fill(RecordBytes(fr), uint8_t{0});
  fr.Latitude = Pic32{0xFF, 0xFF, 0xFF, 0xFF};
  const KameraPos kp = FileRecordToKameraPos(fr);
  // NaN is unequal to itself, so an equality check could not pass here.
  EXPECT_TRUE(std::isnan(static_cast<float>(kp.lat)));
  EXPECT_EQ(static_cast<float>(kp.lon), 0.0f);
}

}  // namespace
