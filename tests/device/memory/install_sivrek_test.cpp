// Installing databases into an emulated Sivrek unit: reserved slots, carried personal
// positions, the EEPROM fields, the size limit and damaged images.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "connected_unit.h"
#include "database_entry.h"
#include "device/base/little_endian.h"
#include "position_images.h"
#include "sivrek_image.h"

namespace install_test {
namespace {

using namespace position_images;
using unit_test_support::ConnectedUnitTest;
namespace ue = tools::unit_emulator;

// The cameras fill 512 to 711, so kCamEnd is 712, and the data area above them brings kTop to 968.
constexpr uint32_t kCamStart = 0x200;
constexpr uint32_t kCameras = 20;
constexpr uint32_t kCamEnd = kCamStart + kCameras * 10;  // one past the database's cameras
constexpr uint32_t kStolenLength = 0x100;
constexpr uint32_t kTop = kCamEnd + kStolenLength;

// EEPROM offsets of the fields installation writes.
constexpr std::size_t kBlVerLo = 79;
constexpr std::size_t kBlVerHi = 80;
constexpr std::size_t kDbYear = 81;
constexpr std::size_t kDbMonth = 82;
constexpr std::size_t kDbDay = 83;

// Cameras, then a plain data area right above them that has to move when the cameras grow.
SivrekImage Database(uint32_t grow = 0) {
  // Area ends are inclusive, hence the - 1. Growing by `grow` bytes widens the camera area and
  // shifts the data area up by as much, while the camera count stays at 20: added slots belong to
  // the area but are not counted as database cameras.
  SivrekImage image(kTop + grow, 0x00);
  image.Area(FlashAreaType::Cam, kCamStart, kCamEnd - 1 + grow, kCameras)
      .Area(FlashAreaType::Stolen, kCamEnd + grow, kTop - 1 + grow, 0);
  for (uint32_t k = 0; k < kCameras; ++k) {
    PutKameraPos(image.bytes, kCamStart + k * 10, 59.0f + 0.01f * static_cast<float>(k), 15.0f, 70,
                 1);
  }
  // The step 7 is odd, so the 256 bytes take 256 different values. A block moved by the wrong
  // distance or copied over itself cannot match by chance.
  for (uint32_t k = 0; k < kStolenLength; ++k) {
    image.bytes[kCamEnd + grow + k] = static_cast<uint8_t>(k * 7 + 3);
  }
  // Added slots are expected erased; a test that carries personal positions writes them over the
  // first slots afterwards.
  if (grow > 0) image.Fill(kCamEnd, grow, 0xFF);
  return image;
}

// The whole flash of the unit: the image, erased beyond it.
std::vector<uint8_t> WholeFlash(const std::vector<uint8_t>& image, std::size_t flash_size) {
  // The image must not be longer than flash_size, as the copy does not check it.
  std::vector<uint8_t> flash(flash_size, 0xFF);
  std::copy(image.begin(), image.end(), flash.begin());
  return flash;
}

KameraPos Camera(float lat, float lon, uint8_t speed, uint8_t flags) {
  KameraPos position{};
  position.lat = lat;
  position.lon = lon;
  position.Speed = speed;
  position.flags = flags;
  return position;
}

class InstallSivrekTest : public ConnectedUnitTest {
 protected:
  // The EEPROM starts with a count of 3, so a test that expects 0 or 2 proves that the
  // installation wrote the field. Sealing has to follow that change, since it renews the check
  // bytes over the contents.
  ue::EmulatedUnit& Connect(bool cam = true) {
    ue::UnitDescription d = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.cam = cam}, 1, 9);
    // Personal positions from an earlier database: 3.
    PutLeU16(&d.eeprom[kPersonalCamPosOffset], 3);
    ue::SealSivrekEeprom(d.eeprom);
    ue::EmulatedUnit& unit = ConnectTo(std::move(d));
    Device().MainProgram = 4;
    return unit;
  }

  // Counts how many commands with this letter the unit has heard, which lets a test tell one flash
  // operation from none.
  std::size_t Count(char letter) const {
    const std::string letters = Letters();
    return static_cast<std::size_t>(std::count(letters.begin(), letters.end(), letter));
  }

  // Looks through the whole memo, for lines that are followed by others and so cannot be found
  // with back().
  bool MemoHas(const std::string& line) const {
    return std::find(memo_.lines.begin(), memo_.lines.end(), line) != memo_.lines.end();
  }
};

TEST_F(InstallSivrekTest, ReservedSlotsFollowTheCamerasErased) {
  ue::EmulatedUnit& unit = Connect();
  Offer(Device(), Downloaded(Database().bytes, kTop));
  // Fifty reserved slots of ten bytes make the image grow by 500, from 968 to 1468 bytes.
  ASSERT_TRUE(Device().InstallDatabase(0, false, 50)) << Device().ErrorString;

  EXPECT_EQ(unit.Flash(), WholeFlash(Database(500).bytes, unit.Flash().size()));
  // Adding up the lengths of the d commands catches what the flash contents cannot show: erased
  // bytes programmed needlessly beyond the image, or a part programmed twice.
  uint32_t programmed = 0;
  for (const ue::HeardCommand& c : unit.Heard()) {
    if (c.letter == 'd') programmed += c.length;
  }
  EXPECT_EQ(programmed, kTop + 500);
  // Reserved slots are empty, so they do not count as personal positions and the old 3 is replaced
  // by 0.
  EXPECT_EQ(GetLeU16(&unit.Eeprom()[kPersonalCamPosOffset]), 0);
  // The entry itself is updated to the grown size, which a later installation of the same entry
  // then starts from.
  EXPECT_EQ(Device().DatabaseList[0].TopAddress, kTop + 500);
  EXPECT_EQ(Device().DatabaseList[0].memsize, kTop + 500);
  EXPECT_TRUE(MemoHas("Databasen är daterad: 2026-12-01 14:05:09"));
  EXPECT_EQ(memo_.lines.back(), "Programmerar...");
}

TEST_F(InstallSivrekTest, PersonalPositionsInUseAreWrittenAfterTheCameras) {
  ue::EmulatedUnit& unit = Connect();
  const FileRecord a = TPathvaneSivrek::KameraPosToFileRecord(Camera(59.33f, 18.07f, 50, 12));
  FileRecord b = TPathvaneSivrek::KameraPosToFileRecord(Camera(60.0f, 18.0f, 30, 1));
  // With bit 0 clear the record is skipped, and c must move up into the slot right after a,
  // without a gap.
  b.Flags = 0x1E;  // not in use
  const FileRecord c = TPathvaneSivrek::KameraPosToFileRecord(Camera(62.0f, -6.8f, 90, 0x72));
  Device().PersonalCamList = {a, b, c};
  Device().NumPC = 3;
  Device().PersonalCamListUsed = true;
  Offer(Device(), Downloaded(Database().bytes, kTop));
  ASSERT_TRUE(Device().InstallDatabase(0, true, 10)) << Device().ErrorString;

  // Two kept positions and ten reserved slots make twelve, so the image grows by 120 bytes.
  SivrekImage expected = Database(120);
  PutKameraPos(expected.bytes, kCamEnd, 59.33f, 18.07f, 50, 12);
  PutKameraPos(expected.bytes, kCamEnd + 10, 62.0f, -6.8f, 90, 0x72);
  EXPECT_EQ(unit.Flash(), WholeFlash(expected.bytes, unit.Flash().size()));
  // The count covers the two positions written and leaves out the ten reserved slots behind them.
  EXPECT_EQ(GetLeU16(&unit.Eeprom()[kPersonalCamPosOffset]), 2);
}

// Pairs a main program number with the high version byte it must lead to; the low byte is 2 in
// both cases.
struct VersionCase {
  const char* name;
  uint8_t main_program;
  uint8_t bl_ver_hi;
};

class InstallVersionTest : public InstallSivrekTest,
                           public ::testing::WithParamInterface<VersionCase> {};

TEST_P(InstallVersionTest, EepromGetsTodayAndTheFormatVersion) {
  ue::EmulatedUnit& unit = Connect();
  // Replaces the 4 that Connect sets, and must come before the installation, which picks the
  // version byte from it.
  Device().MainProgram = GetParam().main_program;
  Offer(Device(), Downloaded(Database().bytes, kTop));
  ASSERT_TRUE(Device().InstallDatabase(0, false, 0)) << Device().ErrorString;
  const std::vector<uint8_t> eeprom = unit.Eeprom();
  // The day expected is 13, while the memo dates the same database to the 1st, so the fields must
  // hold the day of installation and not the database's date.
  EXPECT_EQ(eeprom[kDbYear], 26);
  EXPECT_EQ(eeprom[kDbMonth], 12);
  EXPECT_EQ(eeprom[kDbDay], 13);
  EXPECT_EQ(eeprom[kBlVerLo], 2);
  EXPECT_EQ(eeprom[kBlVerHi], GetParam().bl_ver_hi);
  // The EEPROM is still valid for the unit: its check bytes were renewed.
  std::vector<uint8_t> sealed = eeprom;
  // Sealing contents that are already valid changes nothing, so any difference would mean stale
  // check bytes.
  ue::SealSivrekEeprom(sealed);
  EXPECT_EQ(sealed, eeprom);
  // With nothing to reserve or carry, the image must reach the flash unchanged in size and
  // contents.
  EXPECT_EQ(unit.Flash(), WholeFlash(Database().bytes, unit.Flash().size()));
}

INSTANTIATE_TEST_SUITE_P(MainPrograms, InstallVersionTest,
                         ::testing::Values(VersionCase{"Four", 4, 0x06},
                                           VersionCase{"One", 1, 0x46}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(InstallSivrekTest, GrownSizeMayReachTheFlashSizeButNotPassIt) {
  ue::EmulatedUnit& unit = Connect();
  const uint32_t flash_size = Device().flashsize;
  // An image whose used length runs up to 500 bytes below the end of the flash.
  std::vector<uint8_t> image = Database().bytes;
  // The filler 0x5A differs from both the erased value and the zeros of the image, so it can be
  // recognised in the flash afterwards.
  image.resize(flash_size - 500, 0x5A);

  // Adding 500 bytes to flash_size - 499 passes the end by one byte, the smallest excess there is.
  Offer(Device(), Downloaded(image, flash_size - 499));
  EXPECT_FALSE(Device().InstallDatabase(0, false, 50));
  EXPECT_EQ(memo_.lines.back(),
            "Databasen ryms inte i minnet, databasens storlek: " + std::to_string(flash_size + 1) +
                " tillgängligt: " + std::to_string(flash_size));
  EXPECT_EQ(Letters(), "");  // neither the EEPROM nor the flash was touched

  // One byte less lands exactly on the flash size, which must be accepted: the limit is inclusive.
  Offer(Device(), Downloaded(image, flash_size - 500));
  ASSERT_TRUE(Device().InstallDatabase(0, false, 50)) << Device().ErrorString;
  // One f command is expected for the whole installation, however large the image.
  EXPECT_EQ(Count('f'), 1u);
  EXPECT_EQ(GetLeU16(&unit.Eeprom()[kPersonalCamPosOffset]), 0);
  const std::vector<uint8_t> flash = unit.Flash();
  EXPECT_TRUE(std::all_of(flash.begin() + kCamEnd, flash.begin() + kCamEnd + 500,
                          [](uint8_t v) { return v == 0xFF; }));
  // The image's own bytes reach 500 bytes below the end; the grown image fills the flash.
  EXPECT_EQ(flash[flash_size - 501], 0x5A);
  // The sum must equal the full flash size, so programming goes on to the very last byte.
  uint64_t programmed = 0;
  for (const ue::HeardCommand& c : unit.Heard()) {
    if (c.letter == 'd') programmed += c.length;
  }
  EXPECT_EQ(programmed, flash_size);
}

TEST_F(InstallSivrekTest, WithoutTheCameraFunctionNothingIsReserved) {
  ue::EmulatedUnit& unit = Connect(false);
  ASSERT_FALSE(Device().IsCam);
  Offer(Device(), Downloaded(Database().bytes, kTop));
  // Both the wish to carry positions and the reserve of 50 are ignored when the unit lacks the
  // camera function. The old count of 3 is still cleared.
  ASSERT_TRUE(Device().InstallDatabase(0, true, 50)) << Device().ErrorString;
  EXPECT_EQ(unit.Flash(), WholeFlash(Database().bytes, unit.Flash().size()));
  EXPECT_EQ(GetLeU16(&unit.Eeprom()[kPersonalCamPosOffset]), 0);
}

// One refused image with the arguments to install it with. `top` is given apart from the image
// because some cases claim a used length that differs from the bytes supplied. The last two fields
// may be left out of a row and are then false.
struct BadImage {
  const char* name;
  std::vector<uint8_t> image;
  uint32_t top;
  uint16_t reserve;
  std::string memo;    // the last memo line
  bool keep = false;   // carry two personal positions in use
  bool whole = false;  // the entry's image is left as it was offered
};

class InstallBadImageTest : public InstallSivrekTest,
                            public ::testing::WithParamInterface<BadImage> {};

TEST_P(InstallBadImageTest, RefusedBeforeTheUnitIsWritten) {
  const BadImage& c = GetParam();
  ue::EmulatedUnit& unit = Connect();
  const std::vector<uint8_t> eeprom = unit.Eeprom();
  if (c.keep) {
    Device().PersonalCamList = {
        TPathvaneSivrek::KameraPosToFileRecord(Camera(59.33f, 18.07f, 50, 12)),
        TPathvaneSivrek::KameraPosToFileRecord(Camera(62.0f, -6.8f, 90, 0x72))};
    Device().NumPC = 2;
    Device().PersonalCamListUsed = true;
  }
  Offer(Device(), Downloaded(c.image, c.top));
  EXPECT_FALSE(Device().InstallDatabase(0, c.keep, c.reserve));
  ASSERT_FALSE(memo_.lines.empty());
  EXPECT_EQ(memo_.lines.back(), c.memo);
  // What a host reads afterwards names the same reason: the refusal itself, or for a damaged
  // image the check's finding that the memo quotes.
  const std::string damaged = "Databasen är skadad, internt fel, fel: ";
  EXPECT_EQ(Device().ErrorString,
            c.memo.starts_with(damaged) ? c.memo.substr(damaged.size()) : c.memo);
  if (c.whole) {
    const DatabaseListStruct& entry = Device().DatabaseList[0];
    EXPECT_TRUE(std::equal(c.image.begin(), c.image.end(), entry.buffer.begin()));
    EXPECT_EQ(entry.TopAddress, c.top);
  }
  EXPECT_EQ(Count('f'), 0u);
  EXPECT_EQ(Count('d'), 0u);
  EXPECT_EQ(unit.Eeprom(), eeprom);
  const std::vector<uint8_t> flash = unit.Flash();
  EXPECT_TRUE(std::all_of(flash.begin(), flash.end(), [](uint8_t v) { return v == 0xFF; }));
}

std::vector<uint8_t> BadCamera() {
  // Camera 3 gets a latitude that is not a number. The rest of the image stays valid, so the
  // coordinate check is what must stop it.
  SivrekImage image = Database();
  PutKameraPos(image.bytes, kCamStart + 30, std::numeric_limits<float>::quiet_NaN(), 15.0f, 70, 1);
  return image.bytes;
}

std::vector<uint8_t> Truncated() {
  std::vector<uint8_t> image = Database().bytes;
  // The bytes end at 100, long before the cameras at 512.
  image.resize(100);
  return image;
}

std::vector<uint8_t> InfiniteCamera() {
  SivrekImage image = Database();
  // The same fault as above in the other coordinate: camera 4 has an infinite longitude, which
  // shows that both values are checked.
  PutKameraPos(image.bytes, kCamStart + 40, 59.0f, std::numeric_limits<float>::infinity(), 70, 1);
  return image.bytes;
}

// 4 325 376 bytes.
constexpr uint32_t kFlashSize = 1024 * 4224;  // the emulated 32 Mbit unit's

// The database's cameras, and a data area that ends two bytes below the end of the flash: no
// camera slot can be added without pushing it out of the flash.
std::vector<uint8_t> FullFlash() {
  // The data area's inclusive end is kFlashSize - 3, which leaves two bytes free while a single
  // slot needs ten. The cameras are valid, so the lack of room is the one reason to refuse.
  SivrekImage image(kFlashSize - 1, 0x00);
  image.Area(FlashAreaType::Cam, kCamStart, kCamEnd - 1, kCameras)
      .Area(FlashAreaType::Stolen, kFlashSize - 2 - kStolenLength, kFlashSize - 3, 0);
  for (uint32_t k = 0; k < kCameras; ++k) {
    PutKameraPos(image.bytes, kCamStart + k * 10, 59.0f + 0.01f * static_cast<float>(k), 15.0f, 70,
                 1);
  }
  return image.bytes;
}

// The number in brackets is the total of slots wanted: 10 reserved, or 12 with the two kept
// positions. In the last row the text reports the grown size, kFlashSize + 1 plus 100 bytes for
// ten slots. AllErased asks for no slots and gets the text about damaged contents, while AllZero
// asks for ten and is refused for want of room.
INSTANTIATE_TEST_SUITE_P(
    Images, InstallBadImageTest,
    ::testing::Values(
        BadImage{"AllZero", std::vector<uint8_t>(0x1000, 0x00), 0x1000, 10,
                 "Ingen plats för extra reserverat utrymme för egna positioner (10)"},
        BadImage{"AllErased", std::vector<uint8_t>(0x1000, 0xFF), 0x1000, 0,
                 "Databasen är skadad, internt fel, fel: Ogiltigt innehåll i flashminnet"},
        // The cameras would lie beyond the image's bytes, where the buffer is erased.
        BadImage{"Truncated", Truncated(), 100, 0,
                 "Databasen är skadad, internt fel, fel: Ogiltiga fartkamera koordinater funna"},
        BadImage{"NaNCamera", BadCamera(), kTop, 5,
                 "Databasen är skadad, internt fel, fel: Ogiltiga fartkamera koordinater funna"},
        BadImage{"InfiniteCamera", InfiniteCamera(), kTop, 0,
                 "Databasen är skadad, internt fel, fel: Ogiltiga fartkamera koordinater funna"},
        // Slots that do not fit are refused as such, although the grown size passes the flash.
        BadImage{"ReserveDoesNotFit", FullFlash(), kFlashSize - 1, 10,
                 "Ingen plats för extra reserverat utrymme för egna positioner (10)", false, true},
        BadImage{"KeptPositionsAndReserveDoNotFit", FullFlash(), kFlashSize - 1, 10,
                 "Ingen plats för befintliga egna positioner och extra reserverat utrymme för "
                 "egna positioner (12)",
                 true, true},
        // A database that is itself larger than the flash keeps the size text.
        BadImage{"DatabaseLargerThanTheFlash", Database().bytes, kFlashSize + 1, 10,
                 "Databasen ryms inte i minnet, databasens storlek: " +
                     std::to_string(kFlashSize + 101) +
                     " tillgängligt: " + std::to_string(kFlashSize),
                 false, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(InstallSivrekTest, EntriesThatCannotBeInstalled) {
  Connect();
  // A marker text: a bad index must return false without touching ErrorString.
  Device().ErrorString = "före";
  EXPECT_FALSE(Device().InstallDatabase(0, false, 0));  // empty list
  Offer(Device(), Downloaded(Database().bytes, kTop));
  // The list now has one entry, so 1 is the first index past its end, and -1 covers the other
  // side.
  EXPECT_FALSE(Device().InstallDatabase(1, false, 0));
  EXPECT_FALSE(Device().InstallDatabase(-1, false, 0));
  EXPECT_EQ(Device().ErrorString, "före");

  Device().DatabaseList[0].Downloaded = false;
  EXPECT_FALSE(Device().InstallDatabase(0, false, 0));
  EXPECT_EQ(Device().ErrorString, "Databasen är inte nedladdad");
  Device().DatabaseList[0].Downloaded = true;
  // One byte more than the buffer can hold. Downloaded is set back first, as its own refusal would
  // otherwise hide this one.
  Device().DatabaseList[0].TopAddress = kDatabaseBufferSize + 1;
  EXPECT_FALSE(Device().InstallDatabase(0, false, 0));
  EXPECT_EQ(Device().ErrorString, "Datan ligger utanför flashminnets storlek");
  // None of the refusals may send a command to the unit.
  EXPECT_EQ(Letters(), "");
}

// The unit's own journal area and its points survive any database: the database's index gets
// the unit's journal area in place of its own (if it has one), and a database that would reach
// into the journal is refused before anything is written.
constexpr uint32_t kUnitJournalStart = 0x100000;
constexpr uint32_t kUnitJournalStop = 0x10FFFF;
constexpr uint32_t kUnitJournalRecords = 2978;

struct JournalCase {
  const char* name;
  std::vector<uint8_t> image;  // the database
  uint32_t top;
  bool installed;
  std::string memo;  // the last memo line
};

class InstallOnJournalUnitTest : public InstallSivrekTest,
                                 public ::testing::WithParamInterface<JournalCase> {};

TEST_P(InstallOnJournalUnitTest, TheUnitsJournalAreaAndItsPointsStay) {
  ue::UnitDescription d = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.cam = true}, 1, 9);
  SivrekImage old(kUnitJournalStop + 1, 0xFF);
  old.Area(FlashAreaType::Cam, 0x400, 0x4FF, 0)
      .Area(FlashAreaType::Log, kUnitJournalStart, kUnitJournalStop, kUnitJournalRecords);
  old.Pattern(kUnitJournalStart, kUnitJournalStop - kUnitJournalStart + 1, 9);
  std::copy(old.bytes.begin(), old.bytes.end(), d.flash.begin());
  ue::EmulatedUnit& unit = ConnectTo(std::move(d));
  const std::vector<uint8_t> eeprom = unit.Eeprom();
  const std::vector<uint8_t> before = unit.Flash();

  Offer(Device(), Downloaded(GetParam().image, GetParam().top));
  EXPECT_EQ(Device().InstallDatabase(0, false, 0), GetParam().installed) << Device().ErrorString;
  EXPECT_EQ(memo_.lines.back(), GetParam().memo);
  const std::vector<uint8_t> after = unit.Flash();
  // The journal's points are where they were.
  EXPECT_TRUE(std::equal(before.begin() + kUnitJournalStart, before.begin() + kUnitJournalStop + 1,
                         after.begin() + kUnitJournalStart));
  if (!GetParam().installed) {
    EXPECT_EQ(after, before);
    EXPECT_EQ(unit.Eeprom(), eeprom);
    return;
  }
  // The unit's index: the database's areas and the unit's journal area.
  ASSERT_TRUE(Device().LoadSivrekFlashMap(1, after)) << Device().ErrorString;
  const MapDataStruct& log = Device().SivrekFlashRecord.Log;
  EXPECT_TRUE(log.InUse);
  EXPECT_EQ(log.Start, kUnitJournalStart);
  EXPECT_EQ(log.Stop, kUnitJournalStop);
  EXPECT_EQ(log.Records, kUnitJournalRecords);
  EXPECT_EQ(Device().SivrekFlashRecord.Cam.Records, kCameras);
  EXPECT_TRUE(Device().SivrekFlashRecord.Stolen.InUse);
}

SivrekImage DatabaseWithJournalArea(uint32_t start, uint32_t stop) {
  SivrekImage image = Database();
  image.Area(FlashAreaType::Log, start, stop, 100);
  return image;
}

INSTANTIATE_TEST_SUITE_P(
    Journal, InstallOnJournalUnitTest,
    ::testing::Values(JournalCase{"DatabaseWithoutJournalArea", Database().bytes, kTop, true,
                                  "Programmerar..."},
                      JournalCase{"DatabaseWithAJournalAreaElsewhere",
                                  DatabaseWithJournalArea(0x200000, 0x20FFFF).bytes, kTop, true,
                                  "Programmerar..."},
                      JournalCase{"DatabaseReachingIntoTheJournal",
                                  [] {
                                    std::vector<uint8_t> image = Database().bytes;
                                    image.resize(kUnitJournalStart + 1, 0x5A);
                                    return image;
                                  }(),
                                  kUnitJournalStart + 1, false,
                                  "Databasen ryms inte i minnet, databasens storlek: " +
                                      std::to_string(kUnitJournalStart + 1) +
                                      " tillgängligt: " + std::to_string(kUnitJournalStart - 1)}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(InstallSivrekTest, InstallingTheSameEntryTwiceProgramsTheWholeGrownImage) {
  ue::EmulatedUnit& unit = Connect();
  Offer(Device(), Downloaded(Database().bytes, kTop));
  ASSERT_TRUE(Device().InstallDatabase(0, false, 5)) << Device().ErrorString;
  // The second run starts from the entry the first one grew, so its five slots are added to the
  // earlier five: 968, then 1018, then 1068 bytes. Programming just the original length would cut
  // off the end of the moved data area.
  ASSERT_TRUE(Device().InstallDatabase(0, false, 5)) << Device().ErrorString;
  EXPECT_EQ(unit.Flash(), WholeFlash(Database(100).bytes, unit.Flash().size()));
}

}  // namespace
}  // namespace install_test
