// A database downloaded from the loopback web server, checked, trimmed and installed into an
// emulated Sivrek unit with the unit's personal positions kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "database_image.h"
#include "device/base/little_endian.h"
#include "device/base/record_bytes.h"
#include "platform/clock.h"
#include "position_images.h"
#include "test_zip.h"
#include "web_unit.h"

namespace server_content_test {
namespace {

using position_images::CameraRow;
using position_images::Kamera;
using position_images::kPersonalCamPosOffset;
using position_images::PutCamerasAndPositions;
using position_images::SetPersonalCamPos;

// The unit's own content before the installation: an older database with three cameras and
// two personal positions after them, a stolen-unit area and a journal.
constexpr uint32_t kOldCameras = 3;
constexpr uint32_t kJournalStart = database_image::kJournal;
constexpr uint32_t kJournalStop = 0xFFFF;
constexpr uint16_t kReserved = 10;

// EEPROM offsets of the database date.
constexpr std::size_t kDbYear = 81;
constexpr std::size_t kDbMonth = 82;
constexpr std::size_t kDbDay = 83;

ue::UnitDescription UnitWithOldDatabase() {
  ue::UnitDescription d = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.cam = true}, 1, 9);
  SivrekImage old(kJournalStop + 1, 0xFF);
  old.Area(FlashAreaType::Cam, database_image::kCam, database_image::kCam + 249, kOldCameras)
      .Area(FlashAreaType::Stolen, 0x5000, 0x50FF, 0)
      .Area(FlashAreaType::Log, kJournalStart, kJournalStop, 0);
  PutCamerasAndPositions(old.bytes, database_image::kCam,
                         CameraRow(kOldCameras, 58.0f, 14.0f, 1, 0),
                         {Kamera{59.33f, 18.07f, 50, 12}, Kamera{62.0f, -6.8f, 90, 0x72}});
  old.Pattern(0x5000, 0x100, 11);
  old.Pattern(kJournalStart, kJournalStop - kJournalStart + 1, 5);
  std::copy(old.bytes.begin(), old.bytes.end(), d.flash.begin());
  SetPersonalCamPos(d.eeprom, 2);
  return d;
}

// Areas of an image by type, from its index.
std::map<int, MapDataStruct> Areas(TPathvaneSivrek& device, const std::vector<uint8_t>& image) {
  std::map<int, MapDataStruct> areas;
  if (!device.LoadSivrekFlashMap(1, image)) return areas;
  for (const FlashMapEntry& entry : device.SivrekFlashMap) {
    if (entry.MapData.InUse) areas[entry.AreaType] = entry.MapData;
  }
  return areas;
}

std::vector<uint8_t> Bytes(const std::vector<uint8_t>& image, uint32_t from, uint32_t length) {
  return {image.begin() + from, image.begin() + from + length};
}

class DatabaseEndToEndTest : public WebUnitTest {
 protected:
  DatabaseEndToEndTest() : WebUnitTest(platform::EncodeDateTime(2026, 12, 13, 10, 0, 0, 0)) {}
};

TEST_F(DatabaseEndToEndTest, DownloadedDatabaseIsInstalledWithThePersonalPositionsKept) {
  // The database needs cameras, speed, time and date data, the stolen-unit area and the
  // journal; its pay stations, ISA points and other areas go.
  const std::vector<uint8_t> database = [] {
    database_image::DatabaseImage image;
    image.Area(FlashAreaType::Stolen, 0x5000, 0x50FF, 0);
    image.Pattern(0x5000, 0x100, 3);
    return image.bytes;
  }();
  Serve("sivrek.txt",
        "MIN_VER 1.0\r\nCURRENT_VER 1.9\r\nNAME_DB 01 Norden\r\n"
        "DB 06030000020109 new.bin 00\r\n"
        "DB 06020000020109 db.bin 000104050607 01\r\n");
  test_zip::Entry member = test_zip::Named("db.bin", database);
  member.deflate = true;
  Serve("sivrek/db.zip", test_zip::Make({member}));

  ue::EmulatedUnit& unit = Connect(UnitWithOldDatabase());
  const std::vector<uint8_t> before = unit.Flash();

  ASSERT_TRUE(device_->GetPersonalCams(0)) << device_->ErrorString;
  ASSERT_EQ(device_->NumPC, 2);
  const std::vector<FileRecord> personal(device_->PersonalCamList.begin(),
                                         device_->PersonalCamList.begin() + 2);

  ASSERT_TRUE(device_->DownloadDatabaseList(true)) << device_->ErrorString;
  ASSERT_EQ(device_->NumDB, 1);
  EXPECT_EQ(device_->DatabaseList[0].Description, "Norden");
  ASSERT_TRUE(device_->DatabaseList[0].Downloaded);
  EXPECT_TRUE(device_->CheckFlash(device_->DatabaseList[0].buffer, false)) << device_->ErrorString;

  ASSERT_TRUE(device_->InstallDatabase(0, true, kReserved)) << device_->ErrorString;
  EXPECT_TRUE(MemoHas("Databasen är daterad: 2025-01-15 13:33:02"));

  const std::vector<uint8_t> after = unit.Flash();
  std::map<int, MapDataStruct> old_areas = Areas(*device_, database);
  std::map<int, MapDataStruct> new_areas = Areas(*device_, after);
  std::vector<int> types;
  for (const auto& [type, area] : new_areas) types.push_back(type);
  EXPECT_EQ(types, (std::vector<int>{0, 1, 4, 5, 6, 7}));

  // Speed, time, date and stolen-unit areas hold the database's bytes, wherever they lie now.
  for (FlashAreaType kept :
       {FlashAreaType::Speed, FlashAreaType::TC, FlashAreaType::DC, FlashAreaType::Stolen}) {
    const MapDataStruct& from = old_areas[static_cast<int>(kept)];
    const MapDataStruct& to = new_areas[static_cast<int>(kept)];
    const uint32_t length = from.Stop - from.Start + 1;
    EXPECT_EQ(to.Stop - to.Start + 1, length);
    EXPECT_EQ(Bytes(after, to.Start, length), Bytes(database, from.Start, length))
        << "area " << static_cast<int>(kept);
  }

  // Cameras: the database's five, then the unit's two personal positions, then the database's
  // spare room and the reserved slots, erased.
  const MapDataStruct& cam = new_areas[0];
  EXPECT_EQ(cam.Start, database_image::kCam);
  EXPECT_EQ(cam.Records, 5u);
  EXPECT_EQ(cam.Stop, database_image::kCam + 249 + (2u + kReserved) * 10);
  EXPECT_EQ(Bytes(after, cam.Start, 50), Bytes(database, database_image::kCam, 50));
  const std::vector<uint8_t> reserved = Bytes(after, cam.Stop + 1 - kReserved * 10, kReserved * 10);
  EXPECT_TRUE(std::all_of(reserved.begin(), reserved.end(), [](uint8_t v) { return v == 0xFF; }));

  // The journal and everything above the database are as they were.
  const uint32_t top = device_->DatabaseList[0].TopAddress;
  EXPECT_EQ(Bytes(after, top, static_cast<uint32_t>(after.size()) - top),
            Bytes(before, top, static_cast<uint32_t>(before.size()) - top));

  const std::vector<uint8_t> eeprom = unit.Eeprom();
  EXPECT_EQ(GetLeU16(&eeprom[kPersonalCamPosOffset]), 2);
  EXPECT_EQ(eeprom[kDbYear], 26);
  EXPECT_EQ(eeprom[kDbMonth], 12);
  EXPECT_EQ(eeprom[kDbDay], 13);

  // Read back from the unit, the personal positions are the ones it had before.
  device_->PersonalCamList.clear();
  device_->NumPC = 0;
  ASSERT_TRUE(device_->GetPersonalCams(0)) << device_->ErrorString;
  ASSERT_EQ(device_->NumPC, 2);
  for (std::size_t k = 0; k < personal.size(); ++k) {
    const auto expected = RecordBytes(personal[k]);
    const auto got = RecordBytes(device_->PersonalCamList[k]);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin())) << "position " << k;
  }
  EXPECT_EQ(device_->NumCam, 5);

  // The unit now holds exactly the areas its catalogue line requires.
  EXPECT_TRUE(device_->VerifyInstalledMemoryAreas(false));
}

TEST_F(DatabaseEndToEndTest, DatabaseFileEndingInsideItsLastAreaIsInstalledErasedAboveItsEnd) {
  // The file leaves out the erased end of its stolen-unit area, where the unit still holds the
  // older database's bytes; the programmed area must be erased there, not zeros and not old.
  std::vector<uint8_t> database = [] {
    database_image::DatabaseImage image;
    image.Area(FlashAreaType::Stolen, 0x5000, 0x50FF, 0);
    image.Pattern(0x5000, 0x80, 3);
    return image.bytes;
  }();
  database.resize(0x5080);
  Serve("sivrek.txt",
        "MIN_VER 1.0\r\nCURRENT_VER 1.9\r\n"
        "DB 06020000020109 db.bin 0001020304050607090A0C0D\r\n");
  // The member's own header dates it; the archive's directory says 15 January 2025.
  Serve("sivrek/db.zip",
        test_zip::WithLocalTime(test_zip::Make({test_zip::Named("db.bin", database)}),
                                test_zip::DosDate(44, 11, 30), test_zip::DosTime(22, 10, 0)));
  ue::EmulatedUnit& unit = Connect(UnitWithOldDatabase());

  ASSERT_TRUE(device_->DownloadDatabaseList(true)) << device_->ErrorString;
  ASSERT_TRUE(device_->InstallDatabase(0, false, 0)) << device_->ErrorString;
  EXPECT_TRUE(MemoHas("Databasen är daterad: 2024-11-30 22:10:00"));

  const std::vector<uint8_t> after = unit.Flash();
  EXPECT_EQ(Bytes(after, 0, 0x5080), database);
  const std::vector<uint8_t> above = Bytes(after, 0x5080, 0x80);
  EXPECT_TRUE(std::all_of(above.begin(), above.end(), [](uint8_t v) { return v == 0xFF; }));
  EXPECT_TRUE(device_->VerifyInstalledMemoryAreas(false));
}

}  // namespace
}  // namespace server_content_test
