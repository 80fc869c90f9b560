// Downloading the journal from flash and EEPROM images the caller holds:
// every result code, damaged and random images, non-finite numbers and
// journals that reach the end of the flash. Nothing outside an image may be
// read (these tests also run under the address sanitizer).
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "journal_fixture.h"
#include "journal_scenarios.h"

namespace {

using namespace journal_images;

constexpr uint32_t kFlashSize = 0x40000;
constexpr uint32_t kStart = 0x1000;
// The last byte of the area, not one past it: the area holds 0x7000 bytes and an image that covers
// it needs kStop + 1.
constexpr uint32_t kStop = 0x7FFF;
// Record slots the index declares. Even at 22 bytes each, 100 slots take 2200 bytes and fit well
// inside the area.
constexpr uint32_t kRecords = 100;
// Far more than the 0x2000 bytes PathvaneImages supplies, so an image can end long before the
// flash does.
constexpr uint32_t kPathvaneFlashSize = 540672;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

struct Images {
  std::vector<uint8_t> flash;
  std::vector<uint8_t> ee;
};

// The two-trip journal, all points counted.
Images SivrekImages(bool long_points, const std::vector<Point>& points) {
  // The image covers address 0 through kStop only, although the unit's flash is said to be
  // kFlashSize. The download has to respect the end of the image as well as that of the flash.
  SivrekFlash flash(kStop + 1, kStart, kStop, kRecords);
  flash.Points(points, long_points);
  Images images{std::move(flash.bytes), std::vector<uint8_t>(128, 0)};
  // The point count in the EEPROM is taken from the vector, so both images agree until a test
  // changes one of them.
  SetSivrekJournal(images.ee, kLastLat, kLastLon, kLastTime, kLastMeter,
                   static_cast<uint16_t>(points.size()));
  return images;
}

// start_log counts in steps of 16 bytes: 0x100 puts the first trip at 0x1000. Bytes without a trip
// stay 0xFF, as in erased flash.
Images PathvaneImages(const std::vector<Trip>& trips, const PathvaneJournal& journal) {
  Images images{std::vector<uint8_t>(0x2000, 0xFF), std::vector<uint8_t>(128, 0)};
  PutTrips(images.flash, uint32_t{journal.start_log} * 16, trips);
  SetPathvaneJournal(images.ee, journal);
  return images;
}

class JournalImageTest : public JournalTest {
 protected:
  // Sets both family flags, not just its own, because one test may switch the same device between
  // layouts and families.
  void SivrekUnit(bool long_points) {
    device_->IsTripbook = true;
    device_->IsSivrek = true;
    device_->IsPathvane = false;
    // Bit 1 selects the point layout: set for 22-byte points, clear for 19-byte ones.
    // PointDateOfTheDefect reads it back to find its offset.
    device_->Sivrek_Type.config_lo.SetBit(1, long_points);
    device_->VerHi = 1;
    device_->VerLo = 9;
    device_->eepromsize = 128;
    device_->flashsize = kFlashSize;
  }
  void PathvaneUnit() {
    device_->IsTripbook = true;
    device_->IsSivrek = false;
    device_->IsPathvane = true;
    device_->eepromsize = 128;
    device_->flashsize = kPathvaneFlashSize;
  }
  // Returns the number of accepted trips, or a negative result code.
  int32_t Download(const Images& images, bool include_all = false) {
    return device_->DownloadTripbook(include_all, 1, images.flash, images.ee);
  }
};

// --- Result codes.

struct CodeCase {
  const char* name;
  std::function<void(Images&, TPathvaneSivrek&)> change;
  int32_t code;
};

// Needed after each deliberate edit of a Sivrek EEPROM. Without it the stale check byte gives -2
// and hides the code the case is after; BadCheckByte leaves it out for that very reason.
void Seal(std::vector<uint8_t>& ee) {
  tools::unit_emulator::SealSivrekEeprom(ee);
}

void PrintTo(const CodeCase& c, std::ostream* os) {
  *os << c.name;
}

// Each change spoils images that are otherwise valid. Two cases differ by what is cut short:
// AreaBeyondTheFlash sets the flash size to 0x7FFF, one byte too few for an area whose last byte
// is 0x7FFF, and gives -4; ImageEndsInTheJournal leaves the unit as it is, cuts the image 50 bytes
// into the journal, and gives -5.
const CodeCase kSivrekCodes[] = {
    {"NotTripbook", [](Images&, TPathvaneSivrek& d) { d.IsTripbook = false; }, -1},
    {"NeitherFamily", [](Images&, TPathvaneSivrek& d) { d.IsSivrek = false; }, -6},
    {"BadCheckByte", [](Images& i, TPathvaneSivrek&) { i.ee[31] ^= 1; }, -2},
    {"ShortEepromImage", [](Images& i, TPathvaneSivrek&) { i.ee.resize(127); }, -2},
    {"NoEepromImage", [](Images& i, TPathvaneSivrek&) { i.ee.clear(); }, -2},
    {"EepromDateOfTheDefect",
     [](Images& i, TPathvaneSivrek&) {
       // Year counted from 2000, then month: 61 and 3 are March 2061.
       i.ee[10] = 61;
       i.ee[11] = 3;
       Seal(i.ee);
     },
     -100},
    {"PointDateOfTheDefect",
     [](Images& i, TPathvaneSivrek& d) {
       // Year and month of the third point: March 2061.
       const bool long_points = d.Sivrek_Type.config_lo.GetBit(1);
       // The date lies 8 bytes into a long point and 12 into a short one. The third point's year
       // is therefore at kStart + 2 * 22 + 8 = kStart + 52, or at kStart + 2 * 19 + 12 = kStart +
       // 50.
       const uint32_t at = kStart + (long_points ? 2 * kLongPoint + 8 : 2 * kShortPoint + 12);
       i.flash[at] = 61;
       i.flash[at + 1] = 3;
     },
     -100},
    {"EmptyJournal",
     [](Images& i, TPathvaneSivrek&) {
       // Low byte of the 16-bit point count; the high byte is already zero for so few points.
       i.ee[26] = 0;
       Seal(i.ee);
     },
     -3},
    {"BadIndex", [](Images& i, TPathvaneSivrek&) { i.flash[0] = 2; }, -4},
    {"ImageWithoutIndex", [](Images& i, TPathvaneSivrek&) { i.flash.resize(100); }, -4},
    {"NoJournalArea", [](Images& i, TPathvaneSivrek&) { i.flash[2] = 2; }, -4},
    {"CountAboveRecords",
     [](Images& i, TPathvaneSivrek&) {
       // 101 points for 100 slots. The area itself has room for them, so only the comparison with
       // the slot count can catch this.
       i.ee[26] = kRecords + 1;
       Seal(i.ee);
     },
     -4},
    {"PointsBeyondTheArea",
     [](Images& i, TPathvaneSivrek&) {
       // Moves the last byte of the area. Six points need 114 or 132 bytes, more than the 101
       // left, while five short ones (95 bytes) would still fit; the count of 6 is also well below
       // the 100 slots.
       PutLeU24(&i.flash[6], kStart + kRecords);  // 101 bytes
       i.ee[26] = 6;
       Seal(i.ee);
     },
     -4},
    {"AreaBeyondTheFlash", [](Images&, TPathvaneSivrek& d) { d.flashsize = kStop; }, -4},
    {"ImageEndsInTheJournal", [](Images& i, TPathvaneSivrek&) { i.flash.resize(kStart + 50); }, -5},
};

class SivrekCodeTest : public JournalImageTest, public ::testing::WithParamInterface<CodeCase> {};

// Images are built anew for each layout because the change alters them, and the unit is set up
// first because a change may read its layout bit.
TEST_P(SivrekCodeTest, ResultCode) {
  for (const bool long_points : {false, true}) {
    SCOPED_TRACE(long_points ? "22-byte points" : "19-byte points");
    SivrekUnit(long_points);
    Images images = SivrekImages(long_points, TwoTrips(long_points));
    GetParam().change(images, *device_);
    // Leftovers of an earlier download. Without them the checks for an empty list would pass even
    // if a failing download cleared nothing.
    device_->lb.resize(3);
    device_->lb_size = 3;
    EXPECT_EQ(Download(images), GetParam().code);
    if (GetParam().code < 0) {
      EXPECT_TRUE(device_->lb.empty());
      EXPECT_EQ(device_->lb_size, 0u);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sivrek, SivrekCodeTest, ::testing::ValuesIn(kSivrekCodes), CaseName());

// The 16-bit value at 18 is the start of the trips in 16-byte steps, the one at 20 their number. A
// start of 0xFFFF means address 0xFFFF0, beyond the flash size as well as the image, and the
// expected code is still -5. No case here seals the EEPROM again.
const CodeCase kPathvaneCodes[] = {
    {"NoTrips", [](Images& i, TPathvaneSivrek&) { PutLeU16(&i.ee[20], 0); }, -3},
    {"CountAboveCapacity", [](Images& i, TPathvaneSivrek&) { PutLeU16(&i.ee[20], 1001); }, -4},
    {"ShortEepromImage", [](Images& i, TPathvaneSivrek&) { i.ee.resize(44); }, -2},
    {"NoEeprom", [](Images&, TPathvaneSivrek& d) { d.eepromsize = 0; }, -2},
    {"ImageEndsInTheTrips", [](Images& i, TPathvaneSivrek&) { i.flash.resize(kStart + 89); }, -5},
    {"TripsBeyondTheImage", [](Images& i, TPathvaneSivrek&) { PutLeU16(&i.ee[18], 0xFFFF); }, -5},
    {"NotTripbook", [](Images&, TPathvaneSivrek& d) { d.IsTripbook = false; }, -1},
};

class PathvaneCodeTest : public JournalImageTest, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(PathvaneCodeTest, ResultCode) {
  PathvaneUnit();
  Images images = PathvaneImages(ThreeTrips(), ThreeTripsJournal());
  GetParam().change(images, *device_);
  EXPECT_EQ(Download(images), GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(Pathvane, PathvaneCodeTest, ::testing::ValuesIn(kPathvaneCodes),
                         CaseName());

// The family and layout change on one device object, so state left by the previous download would
// show up as wrong trips.
TEST_F(JournalImageTest, TheImagesGiveTheSameTripsAsTheUnit) {
  for (const bool long_points : {false, true}) {
    SCOPED_TRACE(long_points ? "22-byte points" : "19-byte points");
    SivrekUnit(long_points);
    const int32_t trips = Download(SivrekImages(long_points, TwoTrips(long_points)));
    ExpectTrips(device_->LogData, trips, TwoTripsExpected(long_points));
  }
  PathvaneUnit();
  const int32_t trips = Download(PathvaneImages(ThreeTrips(), ThreeTripsJournal()));
  ExpectTrips(device_->LogData, trips, ThreeTripsExpected());
}

TEST_F(JournalImageTest, TheDefectInAPointEmptiesTheJournal) {
  SivrekUnit(true);
  std::vector<Point> points = TwoTrips(true);
  // One bad date in the middle is enough: the download gives up the whole journal, the good points
  // before it included.
  points[3].time = {2061, 3, 1, 0, 0, 0};
  EXPECT_EQ(Download(SivrekImages(true, points)), -100);
  EXPECT_TRUE(device_->Date7168Bug);
  EXPECT_TRUE(device_->lb.empty());
  // The next download starts afresh.
  EXPECT_EQ(Download(SivrekImages(true, TwoTrips(true))), 4);
  // The flag belongs to one download and must not stick to the device.
  EXPECT_FALSE(device_->Date7168Bug);
}

TEST_F(JournalImageTest, IncludeAllLeavesOutPointsWithoutAGoodDate) {
  for (const bool long_points : {false, true}) {
    SCOPED_TRACE(long_points ? "22-byte points" : "19-byte points");
    SivrekUnit(long_points);
    std::vector<Point> points = TwoTrips(long_points);
    // A point of a stale journal in between, with no calendar date.
    points.insert(points.begin() + 2, points[0]);
    // The copy sits between good points, and month 13 makes its date invalid. It must be dropped
    // without an error code and without disturbing the trips around it.
    points[2].time.month = 13;
    Images images = SivrekImages(long_points, points);
    status_.lines.clear();
    const int32_t trips = Download(images, true);
    ExpectTrips(device_->LogData, trips, TwoTripsExpected(long_points));
    // The inserted point is not counted.
    EXPECT_EQ(device_->lb_size, 6u);
  }
}

// Every slot is read and ordered by the moment it was stored: in the hour that repeats when
// summer time ends, an end at 02:10 winter time follows a start at 02:30 summer time.
TEST_F(JournalImageTest, IncludeAllOrdersAcrossTheAutumnClockChange) {
  SivrekUnit(true);
  // Times are stored in UTC. 00:30 is 02:30 summer time; 01:10, after the change at 01:00 UTC, is
  // 02:10 winter time. The end is in the first slot and the start in the second, so neither slot
  // order nor local clock order gives the right sequence, only the stored moment does.
  const std::vector<Point> points = {
      {57.70f, 11.97f, {2025, 10, 26, 1, 10, 0}, 3000, journal_images::kEnd},
      {57.68f, 11.97f, {2025, 10, 26, 0, 30, 0}, 0, journal_images::kStart}};
  const int32_t trips = Download(SivrekImages(true, points), true);
  // Stops here on failure, since the lines below index the first trip and two points.
  ASSERT_GE(trips, 1) << ::testing::PrintToString(status_.lines);
  ASSERT_GE(device_->lb.size(), 2u);
  EXPECT_EQ(device_->lb[0].Rec, journal_images::kStart);
  EXPECT_EQ(device_->lb[1].Rec, journal_images::kEnd);
  EXPECT_DOUBLE_EQ(device_->LogData[0].StartTid, platform::EncodeDateTime(2025, 10, 26, 2, 30, 0));
  EXPECT_DOUBLE_EQ(device_->LogData[0].SlutTid, platform::EncodeDateTime(2025, 10, 26, 2, 10, 0));
  EXPECT_EQ(device_->LogData[0].Distance, 3000.0f);
}

// --- Non-finite positions and trip meters.

struct NumberCase {
  const char* name;
  // May change the points, which the test writes to flash afterwards, or the EEPROM image
  // directly.
  std::function<void(std::vector<Point>&, Images&)> change;
  int32_t trips;
  std::vector<std::string> lines;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.name;
}

// Posts 0 and 1 are the start and end in flash, post 2 the trip in progress from the EEPROM. A bad
// start leaves both ends without a start, hence no trip and three lines. A bad end at post 1 lets
// post 2 close the trip, hence one trip and one line. If post 2 is bad, the trip has already ended
// at post 1, and post 2 is reported for its number and again as a surplus end.
const NumberCase kSivrekNumbers[] = {
    {"StartLatitudeNaN",
     [](std::vector<Point>& p, Images&) { p[0].lat = kNaN; },
     0,
     {"Ogiltiga startkoordinater på post 0", "Förväntad startpunkt på post 1 ej funnen.",
      "Förväntad startpunkt på post 2 ej funnen."}},
    {"StartMeterNaN",
     [](std::vector<Point>& p, Images&) { p[0].meter = kNaN; },
     0,
     {"NAN (Not a number) upptäckt på trippmätaren på post 0",
      "Förväntad startpunkt på post 1 ej funnen.", "Förväntad startpunkt på post 2 ej funnen."}},
    {"EndMeterInfinite",
     [](std::vector<Point>& p, Images&) { p[1].meter = kInf; },
     1,
     {"NAN (Not a number) upptäckt på trippmätaren på post 1"}},
    {"EndMeterMinusInfinite",
     [](std::vector<Point>& p, Images&) { p[1].meter = -kInf; },
     1,
     {"NAN (Not a number) upptäckt på trippmätaren på post 1"}},
    {"EndLongitudeInfinite",
     [](std::vector<Point>& p, Images&) { p[1].lon = kInf; },
     1,
     {"ogiltiga slutkoordinater på post 1"}},
    {"TripInProgressMeterNaN",
     [](std::vector<Point>&, Images& i) {
       // Writes the journal fields again with one bad number. The 2 is the point count and has to
       // match the two points the test keeps.
       SetSivrekJournal(i.ee, kLastLat, kLastLon, kLastTime, kNaN, 2);
     },
     1,
     {"NAN (Not a number) upptäckt på trippmätaren på post 2",
      "Oväntad ytterligare slutpunkt efter tidigare slutpunkt på post 2"}},
    {"TripInProgressLatitudeInfinite",
     [](std::vector<Point>&, Images& i) {
       SetSivrekJournal(i.ee, kInf, kLastLon, kLastTime, kLastMeter, 2);
     },
     1,
     {"ogiltiga slutkoordinater på post 2",
      "Oväntad ytterligare slutpunkt efter tidigare slutpunkt på post 2"}},
};

class SivrekNumberTest : public JournalImageTest,
                         public ::testing::WithParamInterface<NumberCase> {};

TEST_P(SivrekNumberTest, ReportedAndSkipped) {
  for (const bool long_points : {false, true}) {
    SCOPED_TRACE(long_points ? "22-byte points" : "19-byte points");
    SivrekUnit(long_points);
    // One trip (start, plain end); the trip in progress is a second end point.
    std::vector<Point> points = TwoTrips(long_points);
    points.resize(2);
    // The record code of a plain end depends on the layout: kEnd in long points, 0x06 in short
    // ones.
    points[1].rec = long_points ? kEnd : 0x06;
    points[1].reason = 0;
    Images images = SivrekImages(long_points, points);
    GetParam().change(points, images);
    // The change edits the vector, not bytes already written, so the flash is built again from it.
    // The EEPROM image is kept, as the change may have edited that instead.
    SivrekFlash flash(kStop + 1, kStart, kStop, kRecords);
    flash.Points(points, long_points);
    images.flash = flash.bytes;
    // The lines are compared as a whole list, so those of the previous layout must go first.
    status_.lines.clear();
    const int32_t trips = Download(images);
    EXPECT_EQ(trips, GetParam().trips);
    ExpectOnlySoundTrips(*device_, trips);
    EXPECT_EQ(status_.lines, GetParam().lines);
  }
}

INSTANTIATE_TEST_SUITE_P(Sivrek, SivrekNumberTest, ::testing::ValuesIn(kSivrekNumbers), CaseName());

struct TripNumberCase {
  const char* name;
  // Runs before the images are built, so nothing has to be written twice as in SivrekNumberTest.
  std::function<void(std::vector<Trip>&, PathvaneJournal&)> change;
  int32_t trips;
  std::vector<std::string> lines;
};

void PrintTo(const TripNumberCase& c, std::ostream* os) {
  *os << c.name;
}

// Each record is a whole trip, so a bad number costs one of the three and the other two remain.
// The last trip takes its end position and distance from the EEPROM, which is why a bad last_lon
// or trip_log is reported on post 2.
const TripNumberCase kPathvaneNumbers[] = {
    {"DistanceNaN",
     [](std::vector<Trip>& t, PathvaneJournal&) { t[0].distance = kNaN; },
     2,
     {"NAN (not a number) upptäckt på trippmätaren på post 0"}},
    {"DistanceInfinite",
     [](std::vector<Trip>& t, PathvaneJournal&) { t[1].distance = kInf; },
     2,
     {"NAN (not a number) upptäckt på trippmätaren på post 1"}},
    {"StartLatitudeInfinite",
     [](std::vector<Trip>& t, PathvaneJournal&) { t[0].start_lat = -kInf; },
     2,
     {"ogiltiga startkoordinater på post 0"}},
    {"LastLongitudeNaN",
     [](std::vector<Trip>&, PathvaneJournal& j) { j.last_lon = kNaN; },
     2,
     {"ogiltiga slutkoordinater på post 2"}},
    {"TripLogInfinite",
     [](std::vector<Trip>&, PathvaneJournal& j) { j.trip_log = kInf; },
     2,
     {"NAN (not a number) upptäckt på trippmätaren på post 2"}},
};

class PathvaneNumberTest : public JournalImageTest,
                           public ::testing::WithParamInterface<TripNumberCase> {};

TEST_P(PathvaneNumberTest, ReportedAndSkipped) {
  PathvaneUnit();
  std::vector<Trip> trips = ThreeTrips();
  PathvaneJournal journal = ThreeTripsJournal();
  GetParam().change(trips, journal);
  const int32_t accepted = Download(PathvaneImages(trips, journal));
  EXPECT_EQ(accepted, GetParam().trips);
  ExpectOnlySoundTrips(*device_, accepted);
  EXPECT_EQ(status_.lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Pathvane, PathvaneNumberTest, ::testing::ValuesIn(kPathvaneNumbers),
                         CaseName());

// --- Journals at the end of the flash.

TEST_F(JournalImageTest, AJournalEndingOnTheLastByteOfTheFlash) {
  for (const bool long_points : {false, true}) {
    SCOPED_TRACE(long_points ? "22-byte points" : "19-byte points");
    SivrekUnit(long_points);
    const std::vector<Point> points = TwoTrips(long_points);
    const uint32_t bytes =
        static_cast<uint32_t>(points.size()) * (long_points ? kLongPoint : kShortPoint);
    // Places the points so that the last one ends at kFlashSize - 1, the highest valid address. An
    // end check that is off by one fails here.
    const uint32_t start = kFlashSize - bytes;
    // As many slots as points: reading every slot with include_all also stops exactly at the end
    // of the flash.
    SivrekFlash flash(kFlashSize, start, kFlashSize - 1, static_cast<uint32_t>(points.size()));
    flash.Points(points, long_points);
    Images images = SivrekImages(long_points, points);
    images.flash = flash.bytes;
    for (const bool include_all : {false, true}) {
      const int32_t trips = Download(images, include_all);
      ExpectTrips(device_->LogData, trips, TwoTripsExpected(long_points));
    }
    // An image that stops one byte short.
    images.flash.pop_back();
    // The index and the flash size still agree, so the missing byte is a short image (-5), not a
    // bad index (-4).
    EXPECT_EQ(Download(images), -5);
    EXPECT_EQ(Download(images, true), -5);
  }
}

TEST_F(JournalImageTest, PathvaneTripsEndingOnTheLastByteOfTheImage) {
  PathvaneUnit();
  Images images = PathvaneImages(ThreeTrips(), ThreeTripsJournal());
  // Cuts the image right behind the third trip; one byte less, below, must give -5.
  images.flash.resize(kStart + 3 * kTripSize);
  const int32_t trips = Download(images);
  ExpectTrips(device_->LogData, trips, ThreeTripsExpected());
  images.flash.pop_back();
  EXPECT_EQ(Download(images), -5);
}

// --- Random images.

std::vector<uint8_t> RandomBytes(std::mt19937& random, std::size_t count) {
  // The distribution is not defined for uint8_t, so it draws an int that is then narrowed. Its
  // mapping is left to the standard library, so a seed may give other bytes on another platform.
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(byte(random));
  return bytes;
}

// -1 and -6 are left out: they depend on the unit's flags, which the random tests set correctly,
// so either one would be an error here.
bool KnownCode(int32_t code) {
  return code >= 0 || code == -2 || code == -3 || code == -4 || code == -5 || code == -100;
}

TEST_F(JournalImageTest, RandomSivrekJournalsGiveCodesOrSoundTrips) {
  int32_t total = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const bool long_points = seed % 2 == 0;
    SivrekUnit(long_points);
    // At most 1199 slots, 26378 bytes in long points, which fits the area of 28672. The index
    // stays valid and the random part is the points.
    const auto records = static_cast<uint32_t>(random() % 1200);
    SivrekFlash flash(kStop + 1, kStart, kStop, records);
    const std::vector<uint8_t> journal = RandomBytes(random, kStop + 1 - kStart);
    std::copy(journal.begin(), journal.end(), flash.bytes.begin() + kStart);
    Images images{flash.bytes, RandomBytes(random, 128)};
    // Counts run up to 49 above the slots, so some journals must be refused. The 50 also keeps the
    // divisor from being zero when there are no slots.
    PutLeU16(&images.ee[26], static_cast<uint16_t>(random() % (records + 50)));
    images.ee[11] = static_cast<uint8_t>(random() % 13);  // a month now and then
    // Comes after the last edit of the EEPROM; otherwise almost every seed would end at the check
    // byte.
    Seal(images.ee);
    for (const bool include_all : {false, true}) {
      status_.lines.clear();
      const int32_t code = Download(images, include_all);
      EXPECT_TRUE(KnownCode(code)) << code;
      if (code >= 0) ExpectOnlySoundTrips(*device_, code);
      if (code > 0) total += code;
    }
  }
  // The total is information only; the test also passes when no trip is accepted.
  SUCCEED() << total << " trips accepted";
}

TEST_F(JournalImageTest, RandomSivrekImagesWithRandomIndexes) {
  for (uint32_t seed = 100; seed < 140; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    SivrekUnit(seed % 2 == 0);
    // A power of two from 4 KiB to 16 MiB, unrelated to the image length drawn next, so either can
    // be the smaller.
    device_->flashsize = static_cast<uint32_t>(1u << (12 + random() % 13));
    Images images{RandomBytes(random, random() % 0x8000), RandomBytes(random, 128)};
    // The image may be empty or a single byte long. For the rest, a first byte of 1 gets past the
    // check that BadIndex fails, so the random index behind it is examined too.
    if (images.flash.size() >= 2) {
      images.flash[0] = 1;
      images.flash[1] = static_cast<uint8_t>(1 + random() % 16);
    }
    Seal(images.ee);
    for (const bool include_all : {false, true}) {
      const int32_t code = Download(images, include_all);
      EXPECT_TRUE(KnownCode(code)) << code;
      if (code >= 0) ExpectOnlySoundTrips(*device_, code);
    }
  }
}

TEST_F(JournalImageTest, RandomPathvaneJournalsGiveCodesOrSoundTrips) {
  for (uint32_t seed = 200; seed < 240; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    PathvaneUnit();
    Images images{RandomBytes(random, 0x4000), RandomBytes(random, 128)};
    if (seed % 2 == 0) {
      // Small counts inside the image, so that random trips get checked.
      PutLeU16(&images.ee[18], static_cast<uint16_t>(random() % 0x300));
      // The highest start is 0x2FF * 16 = 0x2FF0, inside the 0x4000-byte image. Odd seeds keep
      // fully random values, which mostly test the limits.
      PutLeU16(&images.ee[20], static_cast<uint16_t>(random() % 100));
    }
    const int32_t code = Download(images);
    EXPECT_TRUE(KnownCode(code)) << code;
    if (code >= 0) ExpectOnlySoundTrips(*device_, code);
  }
}

}  // namespace
