// The areas installed in an emulated unit checked against the "DB" lines of the catalogue on
// the loopback web server.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "device/base/convert_error.h"
#include "device/memory/flash_map_structs.h"
#include "sivrek_image.h"
#include "web_unit.h"

namespace server_content_test {
namespace {

// Options and firmware of the unit below as a catalogue line names them: config_hi 00,
// config_lo 00, software_config 02 (camera), firmware 1.9.
constexpr char kUnit[] = "0000020109";

// Must agree with kUnit: the camera option gives its 02, and the arguments 1 and 9 give the
// closing 0109. If one is changed alone, the catalogue lines stop matching the unit.
ue::UnitDescription SivrekUnit() {
  return ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.cam = true}, 1, 9);
}

// A unit whose flash index has one area of each type, in order; the journal (type 1) lies high
// in the flash, the others one after the other from 0x200.
ue::UnitDescription UnitWithAreas(const std::vector<uint8_t>& types) {
  ue::UnitDescription d = SivrekUnit();
  // Filled with 0xFF, so the entries that are not written look like erased flash.
  SivrekImage index(kFlashIndexSize, 0xFF);
  // For types 0, 1 and 4 the areas become 0x200-0x2FF, 0x200000-0x20FFFF and 0x300-0x3FF. The
  // journal does not move `start`. The areas must not overlap, because an overlapping index is
  // refused when it is loaded.
  uint32_t start = 0x200;
  for (uint8_t type : types) {
    if (type == static_cast<uint8_t>(FlashAreaType::Log)) {
      index.Area(type, 0x200000, 0x20FFFF, 0);
    } else {
      index.Area(type, start, start + 0xFF, 0);
      start += 0x100;
    }
  }
  // Just the index at the start of the flash is replaced; the rest stays as DescribeSivrek made
  // it.
  std::copy(index.bytes.begin(), index.bytes.end(), d.flash.begin());
  return d;
}

std::string Catalogue(const std::string& db_lines) {
  return "MIN_VER 1.0\r\nCURRENT_VER 1.9\r\n; databases\r\n" + db_lines;
}

// Db("0602", kUnit, " 000104") gives "DB 06020000020109 db.bin 000104". The tail brings its own
// leading space, so an empty tail makes a line that lists no areas.
std::string Db(const std::string& version, const std::string& unit, const std::string& tail) {
  return "DB " + version + unit + " db.bin" + tail + "\r\n";
}

class InstalledAreasTest : public WebUnitTest {
 protected:
  std::size_t Count(char letter) const {
    // Kept in a local so that begin and end belong to the same string even if Letters() returns a
    // new one for each call.
    const std::string letters = Letters();
    return static_cast<std::size_t>(std::count(letters.begin(), letters.end(), letter));
  }
};

struct AreaCase {
  const char* name;
  std::vector<uint8_t> installed;  // area types in the unit's index
  std::string lines;               // "DB" lines of the catalogue
  // True accepts areas in the unit that the line does not list; an area that is listed but not
  // installed still fails.
  bool relaxed;
  bool expected;
};

class InstalledAreaCaseTest : public InstalledAreasTest,
                              public ::testing::WithParamInterface<AreaCase> {};

TEST_P(InstalledAreaCaseTest, AreasAgainstTheCatalogue) {
  Serve("sivrek.txt", Catalogue(GetParam().lines));
  Connect(UnitWithAreas(GetParam().installed));
  EXPECT_EQ(device_->VerifyInstalledMemoryAreas(GetParam().relaxed), GetParam().expected);
}

const AreaCase kAreaCases[] = {
    {"ExactSetStrict", {0, 1, 4}, Db("0602", kUnit, " 000104"), false, true},
    {"ExactSetRelaxed", {0, 1, 4}, Db("0602", kUnit, " 000104"), true, true},
    {"OtherOrderStrict", {4, 1, 0}, Db("0602", kUnit, " 000104"), false, true},
    {"ExtraAreaStrict", {0, 1, 2, 4}, Db("0602", kUnit, " 000104"), false, false},
    {"ExtraAreaRelaxed", {0, 1, 2, 4}, Db("0602", kUnit, " 000104"), true, true},
    {"JournalNotNamedByTheLineStrict", {0, 1, 4}, Db("0602", kUnit, " 0004"), false, true},
    {"MissingAreaStrict", {0, 1}, Db("0602", kUnit, " 000104"), false, false},
    {"MissingAreaRelaxed", {0, 1}, Db("0602", kUnit, " 000104"), true, false},
    {"LowerCaseHexArea", {0, 10}, Db("0602", kUnit, " 000a"), false, true},
    {"NameIdAfterTheAreas", {0, 1, 4}, Db("0602", kUnit, " 000104 07"), false, true},
    {"NoAreasStrict", {0}, Db("0602", kUnit, ""), false, false},
    {"NoAreasRelaxed", {0}, Db("0602", kUnit, ""), true, true},
    {"Format63PassedOver", {0, 1, 4}, Db("0603", kUnit, " 000104"), false, false},
    {"Format70PassedOver", {0, 1, 4}, Db("0700", kUnit, " 000104"), false, false},
    {"Format59Taken", {0, 1, 4}, Db("0509", kUnit, " 000104"), false, true},
    {"OtherFirmwarePassedOver", {0, 1, 4}, Db("0602", "0000020108", " 000104"), false, false},
    {"OtherSoftwareConfigPassedOver", {0, 1, 4}, Db("0602", "0000060109", " 000104"), false, false},
    {"OtherConfigLoPassedOver", {0, 1, 4}, Db("0602", "0001020109", " 000104"), false, false},
    {"OtherConfigHiPassedOver", {0, 1, 4}, Db("0602", "4000020109", " 000104"), false, false},
    {"LaterLineFits",
     {0, 1, 4},
     Db("0603", kUnit, " 000104") + Db("0602", "0000020108", " 000104") +
         Db("0602", kUnit, " 00010405") + Db("0602", kUnit, " 000104"),
     false,
     true},
    {"NoLineFits",
     {0, 1, 2, 4},
     Db("0602", kUnit, " 00010405") + Db("0602", kUnit, " 000104"),
     false,
     false},
};

INSTANTIATE_TEST_SUITE_P(Lines, InstalledAreaCaseTest, ::testing::ValuesIn(kAreaCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(InstalledAreasTest, IndexIsReadOnceForAllLinesMadeForTheUnit) {
  // The three lines all match the unit, so each is compared with the installed areas. The first
  // wants area 05, the second leaves area 4 as an extra, and the third fits.
  Serve("sivrek.txt", Catalogue(Db("0602", kUnit, " 00010405") + Db("0602", kUnit, " 0001") +
                                Db("0602", kUnit, " 000104")));
  Connect(UnitWithAreas({0, 1, 4}));
  EXPECT_TRUE(device_->VerifyInstalledMemoryAreas(false));
  // One 'e' for three comparisons: the index is kept from the first line to the last.
  EXPECT_EQ(Count('e'), 1u);
}

TEST_F(InstalledAreasTest, NoLineForTheUnitLeavesTheUnitAlone) {
  // This line is for firmware 1.8 and the unit has 1.9. Reading the index waits until a line fits
  // the unit, so nothing is sent to it.
  Serve("sivrek.txt", Catalogue(Db("0602", "0000020108", " 000104")));
  Connect(UnitWithAreas({0, 1, 4}));
  EXPECT_FALSE(device_->VerifyInstalledMemoryAreas(true));
  EXPECT_EQ(Letters(), "");
}

TEST_F(InstalledAreasTest, NotConnectedFailsWithoutFetching) {
  Serve("sivrek.txt", Catalogue(Db("0602", kUnit, " 000104")));
  // Set by hand because Connect is not called. The type is then right, and the missing connection
  // is what fails.
  device_->IsSivrek = true;
  EXPECT_FALSE(device_->VerifyInstalledMemoryAreas(true));
  EXPECT_EQ(web_->FileRequests(), 0u);
}

// No catalogue is served here, so true can only come from the check being passed by for this unit
// type.
TEST_F(InstalledAreasTest, PathvaneUnitPassesWithoutFetching) {
  Connect(ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent));
  ASSERT_TRUE(device_->IsPathvane);
  EXPECT_TRUE(device_->VerifyInstalledMemoryAreas(false));
  EXPECT_EQ(web_->FileRequests(), 0u);
  EXPECT_EQ(Letters(), "");
}

TEST_F(InstalledAreasTest, MissingCatalogueFailsWithItsReason) {
  Connect(UnitWithAreas({0, 1, 4}));
  EXPECT_FALSE(device_->VerifyInstalledMemoryAreas(true));
  // rfind with position 0 tests for a prefix. The reason after the colon is left open, as it
  // depends on how the fetch failed.
  EXPECT_EQ(device_->ErrorString.rfind("sivrek.txt gick inte att hämta: ", 0), 0u)
      << device_->ErrorString;
  EXPECT_EQ(Letters(), "");
}

TEST_F(InstalledAreasTest, CatalogueWithoutItsEntriesFails) {
  // The fetch succeeds, but a web page came in place of the catalogue. This gets its own message,
  // distinct from that of a failed fetch.
  Serve("sivrek.txt", "<html><body>Inte här</body></html>\r\n");
  Connect(UnitWithAreas({0, 1, 4}));
  EXPECT_FALSE(device_->VerifyInstalledMemoryAreas(true));
  EXPECT_EQ(device_->ErrorString, "sivrek.txt saknar sina poster, servern lämnade annat innehåll.");
}

struct BadIndexCase {
  const char* name;
  std::vector<uint8_t> index;  // the first bytes of the unit's flash
  const char* message;
};

class InstalledAreasBadIndexTest : public InstalledAreasTest,
                                   public ::testing::WithParamInterface<BadIndexCase> {};

TEST_P(InstalledAreasBadIndexTest, UnitIndexThatCannotBeLoadedFails) {
  // The line fits the unit, which is needed for the index to be read at all.
  Serve("sivrek.txt", Catalogue(Db("0602", kUnit, " 000104")));
  ue::UnitDescription d = SivrekUnit();
  std::copy(GetParam().index.begin(), GetParam().index.end(), d.flash.begin());
  Connect(std::move(d));
  // Called relaxed to show that even the lenient check fails when the index cannot be loaded.
  EXPECT_FALSE(device_->VerifyInstalledMemoryAreas(true));
  EXPECT_EQ(device_->Error, -8);
  EXPECT_EQ(device_->ErrorString, GetParam().message);
}

std::vector<uint8_t> OverlappingIndex() {
  SivrekImage index(kFlashIndexSize, 0xFF);
  // The first area ends at 0x2FF and the second starts at 0x280, so 128 bytes belong to both.
  index.Area(FlashAreaType::Cam, 0x200, 0x2FF, 0).Area(FlashAreaType::Stolen, 0x280, 0x3FF, 0);
  return index.bytes;
}

const BadIndexCase kBadIndexCases[] = {
    {"Erased", std::vector<uint8_t>(kFlashIndexSize, 0xFF), "Ogiltigt innehåll i flashminnet"},
    {"Overlapping", OverlappingIndex(), "Korrupt flashindex, dataområde överlappar varandra"},
};

INSTANTIATE_TEST_SUITE_P(Indexes, InstalledAreasBadIndexTest, ::testing::ValuesIn(kBadIndexCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(InstalledAreasTest, LineWithoutHexadecimalBytesRaisesAConversionError) {
  // ZZ stands where kUnit has its 02. The line is not passed over as one for another unit: the
  // error leaves the method and reaches the caller.
  Serve("sivrek.txt", Catalogue("DB 06020000ZZ0109 db.bin 000104\r\n"));
  Connect(UnitWithAreas({0, 1, 4}));
  EXPECT_THROW(device_->VerifyInstalledMemoryAreas(true), ConvertError);
}

TEST_F(InstalledAreasTest, ConversionErrorInTheBackgroundIsReportedAsMinus99) {
  // Five digits, so the last area lacks its second one. The conversion error thrown in the
  // background is caught by RunAsync and turned into an error code.
  Serve("sivrek.txt", Catalogue(Db("0602", kUnit, " 00014")));
  Connect(UnitWithAreas({0, 1, 4}));
  bool done = false;
  device_->RunAsync([this] { device_->VerifyInstalledMemoryAreas(false); },
                    [&done] { done = true; });
  // The order matters: the work must have ended before the main queue is pumped, or the callback
  // that sets `done` may not be there yet. `done` is captured by reference and has to outlive both
  // calls.
  ui_.WaitPoolIdle();
  ui_.PumpMain();
  EXPECT_TRUE(done);
  EXPECT_EQ(device_->Error, -99);
}

}  // namespace
}  // namespace server_content_test
