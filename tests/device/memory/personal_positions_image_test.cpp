// Personal positions read from flash and EEPROM images (source 1) of both families.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "device_test.h"
#include "platform/datetime.h"
#include "position_images.h"

namespace {

using namespace position_images;

constexpr uint32_t kCamStart = 0x200;
constexpr uint32_t kCamRecords = 3;
// Personal positions have no index entry of their own: they follow the last camera directly, at
// 0x200 + 3 * 10 = 0x21E.
constexpr uint32_t kPersonalAt = kCamStart + kCamRecords * 10;
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class PersonalImageTest : public test_support::DeviceTest {
 protected:
  PersonalImageTest() : DeviceTest(nullptr, platform::EncodeDateTime(2026, 12, 13, 10, 0, 0, 0)) {}

  // No unit is connected in these tests, so the family, memory sizes and version that the reader
  // relies on are set by hand.
  void AsSivrek() {
    device_->IsSivrek = true;
    device_->flashsize = 0x10000;
    device_->eepromsize = kSivrekEepromSize;
    device_->VerHi = 1;
    device_->VerLo = 9;
  }
  void AsPathvane(int32_t max_cam = 100) {
    device_->IsPathvane = true;
    device_->IsModel = 3;
    device_->flashsize = 540672;
    // The largest number of positions accepted. A configuration block that states more is refused,
    // as 6 records against a limit of 5 show below.
    device_->MaxCam = max_cam;
  }

  // Cameras from kCamStart, room for 20 more records after them.
  static SivrekImage CamImage() {
    SivrekImage image(0x1000, 0xFF);
    // The area ends after 23 records while the count says 3; the space between is where the
    // personal positions go. The rest of the image stays 0xFF, as erased flash.
    image.Area(FlashAreaType::Cam, kCamStart, kCamStart + 23 * 10 - 1, kCamRecords);
    for (uint32_t k = 0; k < kCamRecords; ++k) {
      PutKameraPos(image.bytes, kCamStart + k * 10, 57.7f + 0.01f * static_cast<float>(k), 11.9f,
                   70, 1);
    }
    return image;
  }

  // The count, the list and the flag describe the same state and must be cleared together.
  void ExpectEmpty() {
    EXPECT_EQ(device_->NumPC, 0);
    EXPECT_TRUE(device_->PersonalCamList.empty());
    EXPECT_FALSE(device_->PersonalCamListUsed);
  }
};

TEST_F(PersonalImageTest, SivrekWithoutPersonalPositionsGivesAnEmptyList) {
  AsSivrek();
  ASSERT_TRUE(device_->GetPersonalCams(1, CamImage().bytes, SivrekEeprom(0)));
  ExpectEmpty();
  EXPECT_EQ(device_->NumCam, 3);
  EXPECT_EQ(device_->NumBadPC, 0);
}

TEST_F(PersonalImageTest, SivrekPositionsAfterTheCamerasAreListedAndBadOnesCounted) {
  AsSivrek();
  SivrekImage image = CamImage();
  // The low four bits of the last byte carry the bearing, here 12; the upper bits 0x70 end up in
  // the record's flags, checked below.
  PutKameraPos(image.bytes, kPersonalAt, 59.33f, 18.07f, 50, 0x70 | 12);
  // Still erased (NaN latitude), all zero, infinite, NaN longitude, then a good one.
  image.Fill(kPersonalAt + 20, 10, 0x00);
  PutKameraPos(image.bytes, kPersonalAt + 30, kInf, 18.0f, 50, 1);
  PutKameraPos(image.bytes, kPersonalAt + 40, 59.0f, kNaN, 50, 1);
  PutKameraPos(image.bytes, kPersonalAt + 50, 60.17f, 24.94f, 40, 2);
  // The EEPROM states six positions: good, erased, zero, infinite, NaN longitude, good. That gives
  // two listed and four counted as bad, and the second listed record is the sixth in flash.
  ASSERT_TRUE(device_->GetPersonalCams(1, image.bytes, SivrekEeprom(6)));
  EXPECT_EQ(device_->NumCam, 3);
  EXPECT_EQ(device_->NumPC, 2);
  EXPECT_EQ(device_->NumBadPC, 4);
  ASSERT_EQ(device_->PersonalCamList.size(), 2u);
  EXPECT_TRUE(device_->PersonalCamListUsed);
  const FileRecord& first = device_->PersonalCamList[0];
  // Exact equality is intended: the conversion to the stored float format and back must not change
  // a bit.
  EXPECT_EQ(TPathvaneSivrek::Pic32ToFloat(first.Latitude), 59.33f);
  EXPECT_EQ(TPathvaneSivrek::Pic32ToFloat(first.Longitude), 18.07f);
  EXPECT_EQ(first.Bearing, 12);
  EXPECT_EQ(first.SpeedLimit, 50);
  EXPECT_EQ(first.Flags, 0x1B);
  EXPECT_STREQ(first.CountryCode, "se");
  EXPECT_STREQ(first.ShortName, "Fartkamera");
  EXPECT_STREQ(device_->PersonalCamList[1].CountryCode, "fi");
}

// A valid pair of images is cut to the two sizes, optionally with a broken EEPROM checksum. An
// empty message means that the call fails without setting a text.
struct RefusedSivrekImage {
  const char* name;
  std::size_t flash_size;
  std::size_t eeprom_size;
  bool break_checksum;
  const char* message;
};

class RefusedSivrekImageTest : public PersonalImageTest,
                               public ::testing::WithParamInterface<RefusedSivrekImage> {};

TEST_P(RefusedSivrekImageTest, FailsBeforeTheListIsFilled) {
  const RefusedSivrekImage& c = GetParam();
  AsSivrek();
  SivrekImage image = CamImage();
  PutKameraPos(image.bytes, kPersonalAt, 59.33f, 18.07f, 50, 1);
  PutKameraPos(image.bytes, kPersonalAt + 10, 59.34f, 18.07f, 50, 1);
  // A list from an earlier call is discarded.
  ASSERT_TRUE(device_->GetPersonalCams(1, image.bytes, SivrekEeprom(2)));
  // The failing call below thus starts with two listed positions, which it must discard rather
  // than leave for the caller.
  ASSERT_EQ(device_->NumPC, 2);

  std::vector<uint8_t> eeprom = SivrekEeprom(2, c.eeprom_size);
  // Flips one bit after the helper has built the EEPROM, so the contents no longer fit their check
  // byte.
  if (c.break_checksum) eeprom[100] ^= 1;
  // Cutting at kPersonalAt + 15 leaves the first 10-byte position whole and half of the second.
  // Cutting at 100 is shorter than the 162 bytes of the index.
  image.bytes.resize(c.flash_size);
  // Cleared so that the text compared below can only come from the second call.
  device_->ErrorString.clear();
  EXPECT_FALSE(device_->GetPersonalCams(1, image.bytes, eeprom));
  ExpectEmpty();
  EXPECT_EQ(device_->ErrorString, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Images, RefusedSivrekImageTest,
    ::testing::Values(
        // The second position would run past the end of the image.
        RefusedSivrekImage{"FlashEndsInsideThePositions", kPersonalAt + 15, kSivrekEepromSize,
                           false, "Datan ligger utanför flashminnets storlek"},
        RefusedSivrekImage{"FlashShorterThanTheIndex", 100, kSivrekEepromSize, false,
                           "Ogiltigt innehåll i flashminnet"},
        RefusedSivrekImage{"EepromShorterThanTheUnits", 0x1000, 64, false,
                           TPathvaneSivrek::kShortEepromImageText},
        RefusedSivrekImage{"EepromCheckByteWrong", 0x1000, kSivrekEepromSize, true, ""}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PersonalImageTest, SivrekImagesOfOnlyZeroOrOnlyErasedBytesAreRefused) {
  AsSivrek();
  for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}}) {
    const std::vector<uint8_t> flash(0x1000, fill);
    const std::vector<uint8_t> eeprom(kSivrekEepromSize, fill);
    // One image is bad at a time: first the flash beside a good EEPROM, then the EEPROM beside a
    // good flash. Neither fill may pass as a valid unit without positions.
    EXPECT_FALSE(device_->GetPersonalCams(1, flash, SivrekEeprom(1)));
    EXPECT_EQ(device_->ErrorString, "Ogiltigt innehåll i flashminnet");
    EXPECT_FALSE(device_->GetPersonalCams(1, CamImage().bytes, eeprom));
    ExpectEmpty();
  }
}

// Pathvane: a configuration block, then MemPos records; bit 5 marks personal positions.
std::vector<uint8_t> PathvaneImage() {
  // A configuration block of 16 bytes and six records of 10 bytes, 76 bytes in all. Four records
  // carry 0x20; two of them have unusable places.
  std::vector<uint8_t> flash(16 + 6 * 10, 0xFF);
  PutPathvaneConfig(flash, 6);
  PutMemPos(flash, 16, 59.33f, 18.07f, 0x20 | 0x80 | 3, 30);  // personal
  PutMemPos(flash, 26, 59.40f, 18.10f, 0x01, 50);             // database position
  PutMemPos(flash, 36, 63.1f, 20.55f, 0x20 | 0x40 | 8, 70);   // personal
  PutMemPos(flash, 46, 10.0f, 18.0f, 0x20, 70);               // personal, latitude exponent 255
  // Has to come after the record is written, since it overwrites the record's first byte.
  flash[46] = 0xFF;
  PutMemPos(flash, 56, 0.5f, 0.5f, 0x20, 70);  // personal, too close to 0, 0
  // Bit 0x10 without 0x20, so this is neither listed nor counted as bad.
  PutMemPos(flash, 66, 55.6f, 12.9f, 0x10, 70);
  return flash;
}

TEST_F(PersonalImageTest, PathvanePersonalRecordsAreListedAndBadOnesCounted) {
  AsPathvane();
  ASSERT_TRUE(device_->GetPersonalCams(1, PathvaneImage()));
  // Counts all six records, personal or not, unlike the Sivrek count, which leaves the personal
  // positions out.
  EXPECT_EQ(device_->NumCam, 6);
  EXPECT_EQ(device_->NumPC, 2);
  EXPECT_EQ(device_->NumBadPC, 2);
  ASSERT_EQ(device_->PersonalCamList.size(), 2u);
  const FileRecord& first = device_->PersonalCamList[0];
  EXPECT_EQ(first.Bearing, 3);
  EXPECT_EQ(first.SpeedLimit, 30);
  // The record's 0x80 becomes 0x04 here, while 0x40 in the third record becomes 0x10 below; 0x01
  // and 0x08 appear in both.
  EXPECT_EQ(first.Flags, 0x01 | 0x08 | 0x04);
  EXPECT_EQ(device_->PersonalCamList[1].Flags, 0x01 | 0x08 | 0x10);
  EXPECT_STREQ(device_->PersonalCamList[1].CountryCode, "se");
}

// Each row changes one thing in a good image: its length, the memory type byte or the unit's
// limit.
struct RefusedPathvaneImage {
  const char* name;
  std::size_t flash_size;
  uint8_t memory_type;
  int32_t max_cam;
  const char* message;
};

class RefusedPathvaneImageTest : public PersonalImageTest,
                                 public ::testing::WithParamInterface<RefusedPathvaneImage> {};

TEST_P(RefusedPathvaneImageTest, FailsWithoutTouchingTheConfiguration) {
  const RefusedPathvaneImage& c = GetParam();
  AsPathvane(c.max_cam);
  std::vector<uint8_t> flash = PathvaneImage();
  // Byte 5 of the block is the memory type. A model 3 unit accepts 5, so 3 is refused.
  flash[5] = c.memory_type;
  // At 60 bytes four records fit (16 + 4 * 10 = 56) and the fifth would end at 66. At 15 bytes not
  // even the block is complete.
  flash.resize(c.flash_size);
  device_->ErrorString.clear();
  EXPECT_FALSE(device_->GetPersonalCams(1, flash));
  ExpectEmpty();
  EXPECT_EQ(device_->ErrorString, c.message);
  // An image is never probed or rewritten.
  if (c.flash_size >= 16) {
    // A connected unit with this mismatch would have its block replaced. From an image the type is
    // kept as read; the 15-byte case is skipped because it has no whole block to read.
    EXPECT_EQ(device_->Pathvane_Config.MemoryType, c.memory_type);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Images, RefusedPathvaneImageTest,
    ::testing::Values(RefusedPathvaneImage{"MemoryType3", 76, 3, 100, ""},
                      RefusedPathvaneImage{"MorePositionsThanTheUnitHolds", 76, 5, 5, ""},
                      RefusedPathvaneImage{"RecordsRunPastTheImage", 60, 5, 100,
                                           "Datan ligger utanför flashminnets storlek"},
                      RefusedPathvaneImage{"ShorterThanTheConfiguration", 15, 5, 100,
                                           "Ogiltigt innehåll i flashminnet"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PersonalImageTest, PathvaneWithoutPositionsGivesAnEmptyList) {
  AsPathvane();
  // An image of just the configuration block is enough when it states no positions.
  std::vector<uint8_t> flash(16, 0);
  PutPathvaneConfig(flash, 0);
  ASSERT_TRUE(device_->GetPersonalCams(1, flash));
  ExpectEmpty();
  EXPECT_EQ(device_->NumCam, 0);
}

TEST_F(PersonalImageTest, AUnitOfNeitherFamilyGivesAnEmptyList) {
  // Neither family flag is set by a helper here. The call succeeds with an empty list although the
  // image itself holds good Pathvane positions.
  EXPECT_TRUE(device_->GetPersonalCams(1, PathvaneImage()));
  ExpectEmpty();
}

}  // namespace
