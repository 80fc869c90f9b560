// Installing a database into an emulated Pathvane unit: personal positions appended, the unit's
// own configuration bytes kept, the image programmed and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "connected_unit.h"
#include "database_entry.h"
#include "device/base/little_endian.h"
#include "position_images.h"

namespace install_test {
namespace {

using namespace position_images;
using unit_test_support::ConnectedUnitTest;
namespace ue = tools::unit_emulator;

// The unit's configuration block: MaxPos 2, then its own settings.
const std::vector<uint8_t> kUnitConfig = {2,    0,    0x11, 2, 7, 5,  0x78, 0x56,
                                          0x34, 0x12, 9,    8, 0, 20, 4,    21};

// Sixteen header bytes come first, then ten bytes per position, so three positions make a 46-byte
// image. The latitude rises by 0.001 degree per record, which keeps the records distinct when
// whole images are compared.
std::vector<uint8_t> Database(uint16_t positions) {
  std::vector<uint8_t> image(16 + std::size_t{positions} * 10, 0);
  PutPathvaneConfig(image, positions);
  for (uint16_t k = 0; k < positions; ++k) {
    PutMemPos(image, 16 + std::size_t{k} * 10, 59.0f + 0.001f * static_cast<float>(k), 15.0f, 1,
              70);
  }
  return image;
}

// The flags go in after the conversion, so a test picks them freely, whatever MemPosToFileRecord
// derives from memflags.
FileRecord Personal(float lat, float lon, uint8_t bearing, uint8_t flags) {
  MemPos position{};
  position.lat = TPathvaneSivrek::FloatToPic32(lat);
  position.lon = TPathvaneSivrek::FloatToPic32(lon);
  position.memflags = static_cast<uint8_t>(0x20 | bearing);
  position.memspeed = 50;
  FileRecord record = TPathvaneSivrek::MemPosToFileRecord(position);
  record.Flags = flags;
  return record;
}

class InstallPathvaneTest : public ConnectedUnitTest {
 protected:
  // The unit starts with two stored positions, in step with MaxPos 2. They share coordinates with
  // personal positions used below but hold speed 30 and not 50, so a comparison shows which of the
  // two sources was written.
  ue::EmulatedUnit& Connect() {
    ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
    std::copy(kUnitConfig.begin(), kUnitConfig.end(), d.flash.begin());
    PutMemPos(d.flash, 16, 57.0f, 12.0f, 0x20, 30);
    PutMemPos(d.flash, 26, 57.1f, 12.0f, 0x20, 30);
    return ConnectTo(std::move(d));
  }
};

TEST_F(InstallPathvaneTest, PersonalPositionsAreAppendedAndTheUnitKeepsItsSettings) {
  ue::EmulatedUnit& unit = Connect();
  const std::vector<uint8_t> before = unit.Flash();
  // The second record has bit 0 of its flags clear and must be left out. The third differs from
  // the first by flag 0x04, which comes back as 0x80 in the expected memflags.
  Device().PersonalCamList = {Personal(57.0f, 12.0f, 1, 0x09), Personal(57.5f, 12.0f, 2, 0x08),
                              Personal(57.1f, 12.0f, 4, 0x0D)};
  Device().NumPC = 3;
  Offer(Device(), Downloaded(Database(3), 46));
  // The reserve of 99 must have no effect here: the image grows by the two carried positions
  // alone, from 46 to 66 bytes.
  ASSERT_TRUE(Device().InstallDatabase(0, true, 99)) << Device().ErrorString;

  // Five records give the right length; the last two, at 46 and 56, are then replaced by the
  // carried positions.
  std::vector<uint8_t> expected = Database(5);
  PutMemPos(expected, 46, 57.0f, 12.0f, 0x20 | 1, 50);
  PutMemPos(expected, 56, 57.1f, 12.0f, 0x20 | 0x80 | 4, 50);
  PutLeU16(&expected[0], 5);
  // Bytes 0 and 1 hold the new count and byte 15 comes from the image, so just bytes 2 to 14 are
  // taken from the unit.
  std::copy(kUnitConfig.begin() + 2, kUnitConfig.begin() + 15, expected.begin() + 2);
  ASSERT_EQ(expected[15], 17);  // LoadedWithVer stays the image's

  // Laying the image over the earlier contents also proves that nothing from byte 66 upwards was
  // changed.
  std::vector<uint8_t> whole = before;
  std::copy(expected.begin(), expected.end(), whole.begin());
  EXPECT_EQ(unit.Flash(), whole);
  EXPECT_EQ(Device().DatabaseList[0].TopAddress, 66u);
  // Written, then read back for verification.
  const std::string letters = Letters();
  // The first G is compared with the last F, so an F sent before the programming does not disturb
  // the check.
  EXPECT_LT(letters.find('G'), letters.rfind('F'));
  EXPECT_EQ(memo_.lines.back(), "Programmerar...");
}

TEST_F(InstallPathvaneTest, WithoutPersonalPositionsTheImageIsProgrammedAsItIs) {
  ue::EmulatedUnit& unit = Connect();
  // This position is in use, so the false argument to InstallDatabase is what keeps it out.
  Device().PersonalCamList = {Personal(57.0f, 12.0f, 1, 0x09)};
  Device().NumPC = 1;
  Offer(Device(), Downloaded(Database(4), 56));
  ASSERT_TRUE(Device().InstallDatabase(0, false, 0)) << Device().ErrorString;
  const std::vector<uint8_t> flash = unit.Flash();
  EXPECT_EQ(GetLeU16(flash.data()), 4);
  EXPECT_EQ(std::vector<uint8_t>(flash.begin() + 2, flash.begin() + 15),
            std::vector<uint8_t>(kUnitConfig.begin() + 2, kUnitConfig.begin() + 15));
  const std::vector<uint8_t> image = Database(4);
  EXPECT_TRUE(std::equal(image.begin() + 16, image.end(), flash.begin() + 16));
  // A fifth record would have started at 16 + 4 * 10 = 56, so an erased byte there shows that none
  // was appended.
  EXPECT_EQ(flash[56], 0xFF);
}

TEST_F(InstallPathvaneTest, MorePositionsThanTheUnitHoldsAreRefusedAndTheImageKept) {
  ue::EmulatedUnit& unit = Connect();
  const std::vector<uint8_t> before = unit.Flash();
  const uint16_t full = static_cast<uint16_t>(Device().MaxCam);
  Device().PersonalCamList = {Personal(57.0f, 12.0f, 1, 0x09)};
  Device().NumPC = 1;
  const std::vector<uint8_t> image = Database(full);
  const uint32_t top = 16 + uint32_t{full} * 10;
  Offer(Device(), Downloaded(image, top));
  EXPECT_FALSE(Device().InstallDatabase(0, true, 0));
  EXPECT_EQ(memo_.lines.back(), "Databasen ryms inte i minnet, databasens storlek: " +
                                    std::to_string(top + 10) + " tillgängligt: 540672");
  EXPECT_EQ(Device().ErrorString, memo_.lines.back());
  EXPECT_TRUE(std::equal(image.begin(), image.end(), Device().DatabaseList[0].buffer.begin()));
  EXPECT_EQ(Device().DatabaseList[0].buffer[top], 0xFF);
  EXPECT_EQ(unit.Flash(), before);
}

}  // namespace
}  // namespace install_test
