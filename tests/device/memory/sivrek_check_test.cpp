// The content rules of Sivrek database images, each with its message.
#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "database_image.h"
#include "device/journal/journal_geometry.h"
#include "flash_map_fixture.h"

namespace {

using namespace database_image;

// One change to a valid image and the outcome CheckFlash must give for it.
struct CheckCase {
  const char* name;
  std::function<void(DatabaseImage&)> mutate;
  const char* message;  // nullptr: the image passes
  // Passed to CheckFlash. When it is false, the number of personal positions has no effect on the
  // check.
  bool use_sivrek_ee = false;
  // Written to SivrekEE.PersonalCamPos before the check; these positions take the slots right
  // after the database's own cameras.
  uint16_t personal = 0;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// dumping the struct's bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

void Keep(DatabaseImage&) {}

// Replaces the ISA points with `count` copies of the points written by `write`.
template <typename Write>
std::function<void(DatabaseImage&)> IsaPoints(Write write) {
  return [write](DatabaseImage& image) { write(image, kIsa); };
}

// A speed record is eight bytes. Byte 0 holds two speed codes, one in each half: equal codes such
// as 0x66 or 0x00 give kod 1, but 0xFF, no speed in either half, passes. Date and time codes are
// measured against the number of date and time records: 3 passes where 4 gives kod 2. The image
// has four speed records, so a bad byte at offset 32 goes unnoticed.
const CheckCase kCases[] = {
    {"ValidImage", Keep, nullptr},
    // Speed data.
    {"SpeedNoSpeedEither", [](DatabaseImage& i) { i.bytes[kSpeed] = 0xFF; }, nullptr},
    {"SpeedBothFifty", [](DatabaseImage& i) { i.bytes[kSpeed + 8] = 0x66; },
     "Fel på hastighetsdatan, kod 1"},
    {"SpeedBothFive", [](DatabaseImage& i) { i.bytes[kSpeed + 24] = 0x00; },
     "Fel på hastighetsdatan, kod 1"},
    {"DateCodeEqualToRecords", [](DatabaseImage& i) { i.bytes[kSpeed + 5] = 3; }, nullptr},
    {"DateCodeBeyond", [](DatabaseImage& i) { i.bytes[kSpeed + 5] = 4; },
     "Fel på hastighetsdatan, kod 2"},
    {"FirstDateCodeBeyond", [](DatabaseImage& i) { i.bytes[kSpeed + 1] = 4; },
     "Fel på hastighetsdatan, kod 2"},
    {"TimeCodesBeyond", [](DatabaseImage& i) { i.bytes[kSpeed + 8 + 3] = 4; },
     "Fel på hastighetsdatan, kod 2"},
    {"TimeCode21Beyond", [](DatabaseImage& i) { i.bytes[kSpeed + 16 + 6] = 200; },
     "Fel på hastighetsdatan, kod 2"},
    {"TimeCode1Beyond", [](DatabaseImage& i) { i.bytes[kSpeed + 2] = 254; },
     "Fel på hastighetsdatan, kod 2"},
    {"DaySelectionsNotChecked",
     [](DatabaseImage& i) {
       // Bytes 4 and 7 hold day selections, which have no upper limit in the check, unlike the
       // codes around them.
       i.bytes[kSpeed + 4] = 200;
       i.bytes[kSpeed + 7] = 201;
     },
     nullptr},
    {"SpeedRecordsBeyondCountNotRead", [](DatabaseImage& i) { i.bytes[kSpeed + 32] = 0x66; },
     nullptr},
    {"DateCodeWithoutDateArea",
     [](DatabaseImage& i) {
       // Turn the DC entry (index entry 2) into an unknown type: DC records count 0.
       i.bytes[2 + 2 * 10] = 99;
     },
     "Fel på hastighetsdatan, kod 2"},
    // Speed cameras.
    {"CameraAreaExactlyFull",
     [](DatabaseImage& i) {
       // Index entries are ten bytes each after a two-byte header, and Stop sits at byte 4 of an
       // entry, three bytes low byte first. Stop is inclusive: five records of ten bytes end at
       // kCam + 49. One personal position would need a sixth record, which is the next case.
       PutLeU24(&i.bytes[2 + 3 * 10 + 4], kCam + 49);  // Stop: room for 5 records
     },
     nullptr},
    {"CameraAreaFullWithPersonalPositions",
     [](DatabaseImage& i) { PutLeU24(&i.bytes[2 + 3 * 10 + 4], kCam + 49); },
     "Felaktig minnesallokering för fartkameror", true, 1},
    {"PersonalPositionsFit",
     [](DatabaseImage& i) {
       // The image has cameras in slots 0 to 4, so twenty personal positions take slots 5 to 24
       // and fill the area; a later case shows that 21 are too many.
       for (uint32_t k = 5; k < 25; ++k) i.Camera(k, 60.0f, 17.0f);
     },
     nullptr, true, 20},
    {"PersonalSlotErased",
     [](DatabaseImage& i) {
       // Gives the whole personal range good coordinates first, so that the slot erased below is
       // the one fault in the image.
       for (uint32_t k = 5; k < 25; ++k) i.Camera(k, 60.0f, 17.0f);
       // Slot 24 is the last one, so this fails only if the check reads right up to the end. Four
       // bytes of 0xFF read as a NaN float.
       i.Fill(kCam + 24 * 10, 10, 0xFF);
     },
     "Ogiltiga fartkamera koordinater funna", true, 20},
    {"PersonalSlotsNotReadWithoutEeprom", [](DatabaseImage& i) { i.Fill(kCam + 50, 200, 0xFF); },
     nullptr, false, 20},
    {"TooManyPersonalPositions", Keep, "Felaktig minnesallokering för fartkameror", true, 21},
    {"CameraNearZeroZero", [](DatabaseImage& i) { i.Camera(2, 0.5f, 0.5f); },
     "Ogiltiga fartkamera koordinater funna"},
    {"CameraNaN", [](DatabaseImage& i) { i.Camera(4, kNaN, 18.0f); },
     "Ogiltiga fartkamera koordinater funna"},
    {"CameraInfinite", [](DatabaseImage& i) { i.Camera(0, 59.0f, kInf); },
     "Ogiltiga fartkamera koordinater funna"},
    {"CameraLongitudeOutOfRange", [](DatabaseImage& i) { i.Camera(0, 59.0f, 180.5f); },
     "Ogiltiga fartkamera koordinater funna"},
    // Pay stations.
    {"PayStation25Metres", [](DatabaseImage& i) { i.PayStation(1, 1.5f, 10.0f, 25.01); }, nullptr},
    {"PayStation24_9Metres", [](DatabaseImage& i) { i.PayStation(1, 1.5f, 10.0f, 24.9); },
     "Ogiltigt avstånd mellan avkänningspunkterna på en betalstation funnet"},
    {"PayStation2500Metres", [](DatabaseImage& i) { i.PayStation(0, 1.5f, 10.0f, 2499.99); },
     nullptr},
    {"PayStation2500_1Metres", [](DatabaseImage& i) { i.PayStation(0, 1.5f, 10.0f, 2500.1); },
     "Ogiltigt avstånd mellan avkänningspunkterna på en betalstation funnet"},
    {"PayStationSecondPointBad",
     [](DatabaseImage& i) { i.PayStationPoints(1, 59.0f, 18.0f, 59.0f, kNaN); },
     "Ogiltiga betalstationskoordinater funna"},
    {"PayStationFirstPointBad",
     [](DatabaseImage& i) { i.PayStationPoints(0, 95.0f, 18.0f, 59.0f, 18.0f); },
     "Ogiltiga betalstationskoordinater funna"},
    // Inhibit and allow points.
    {"InhibitBad", [](DatabaseImage& i) { i.Point(kInhibit, 1, 0.0f, 0.0f); },
     "Ogiltiga inhibitkoordinater funna"},
    {"AllowBad", [](DatabaseImage& i) { i.Point(kAllow, 0, -91.0f, 10.0f); },
     "Ogiltiga allowkoordinater funna"},
    // Rule order: the speed data come before the cameras.
    {"FirstRuleWins",
     [](DatabaseImage& i) {
       // The camera fault is made before the speed fault, so the message shows the order of the
       // rules and not the order of the changes.
       i.Camera(0, kNaN, kNaN);
       i.bytes[kSpeed] = 0x66;
     },
     "Fel på hastighetsdatan, kod 1"},
    {"CamerasBeforePayStations",
     [](DatabaseImage& i) {
       // Together with the case above this fixes the order: speed data, cameras, pay stations.
       i.Camera(0, kNaN, kNaN);
       i.PayStationPoints(0, kNaN, 0, 0, 0);
     },
     "Ogiltiga fartkamera koordinater funna"},
};

class SivrekCheckTest : public FlashMapTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(SivrekCheckTest, PassesOrStopsAtTheFirstFault) {
  DatabaseImage image;
  GetParam().mutate(image);
  // Must be set before CheckFlash, which reads the count from the device object and not from the
  // image.
  device_->SivrekEE.PersonalCamPos = GetParam().personal;
  const bool passed = device_->CheckFlash(image.bytes, GetParam().use_sivrek_ee);
  if (GetParam().message == nullptr) {
    EXPECT_TRUE(passed) << device_->ErrorString;
  } else {
    EXPECT_FALSE(passed);
    ExpectFailure(GetParam().message);
  }
  // Without the verbose argument nothing is written to the memo, whether the image passes or
  // fails.
  EXPECT_TRUE(memo_.lines.empty());
}

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, SivrekCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

// Guards the pay station cases against float rounding. Near 1.5 degrees neighbouring floats are
// about 1.2e-7 degrees apart, roughly 0.013 m, so 25.01 m stays above the limit of 25 after
// rounding. Near 59 degrees the step would be about 0.4 m and the cases could land on the wrong
// side.
TEST(PayStationFixture, DistancesLieOnTheIntendedSides) {
  const auto north = [](double metres) {
    return static_cast<float>(1.5 + metres / kMetresPerDegree);
  };
  EXPECT_GE(CalcDistance(1.5f, 10.0f, north(25.01), 10.0f), 25.0f);
  EXPECT_LT(CalcDistance(1.5f, 10.0f, north(24.9), 10.0f), 25.0f);
  EXPECT_LE(CalcDistance(1.5f, 10.0f, north(2499.99), 10.0f), 2500.0f);
  EXPECT_GT(CalcDistance(1.5f, 10.0f, north(2500.1), 10.0f), 2500.0f);
}

TEST_F(FlashMapTest, VerboseCheckListsTheAreasAndLeavesTheImagesMap) {
  DatabaseImage image;
  // The third argument turns on the listing. A failed check would leave other lines in the memo,
  // so the test stops here in that case.
  ASSERT_TRUE(device_->CheckFlash(image.bytes, false, true)) << device_->ErrorString;
  // Eleven areas in use (five lines each), three absent (one line each).
  ASSERT_EQ(memo_.lines.size(), 1u + 11 * 5 + 3);
  // The free space is counted from the end of the used data to the last flash address: 32767 -
  // 18992 = 13775 bytes.
  EXPECT_EQ(memo_.lines[0], "Antal byte ledigt minne i flash: " + std::to_string(0x7FFF - 0x4A30));
  EXPECT_EQ(device_->SivrekFlashRecord.ISA_Index.Start, kIsaIndex);
}

TEST_F(FlashMapTest, CheckFailsWithTheIndexMessage) {
  DatabaseImage image;
  // Byte 1 belongs to the two-byte header in front of the index entries, so the check fails before
  // any content rule is reached.
  image.bytes[1] = 0;
  EXPECT_FALSE(device_->CheckFlash(image.bytes, false));
  ExpectFailure("Ogiltigt innehåll i flashminnet");
}

TEST_F(FlashMapTest, AUnitOfNeitherFamilyAlwaysPasses) {
  device_->IsSivrek = false;
  // Ten bytes cannot hold even the header and one index entry, so a pass shows that the image is
  // not examined.
  std::vector<uint8_t> rubbish(10, 0x55);
  EXPECT_TRUE(device_->CheckFlash(rubbish, true));
}

}  // namespace
