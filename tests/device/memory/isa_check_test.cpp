// The ISA points and their latitude index.
#include <functional>
#include <limits>
#include <string>

#include "database_image.h"
#include "flash_map_fixture.h"

namespace {

using namespace database_image;

// One row of the table: the test builds a fresh image, lets mutate alter it, runs the flash check
// once and compares the outcome with message. Rows share no image, so their order has no effect on
// the results.
struct IsaCase {
  const char* name;
  std::function<void(DatabaseImage&)> mutate;
  std::string message;  // empty: the image passes
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name; without
// it a failing parameter would be shown as raw bytes.
void PrintTo(const IsaCase& c, std::ostream* os) {
  *os << c.name;
}

// Offsets of the four points of the image from the area's Start.
constexpr uint32_t kPoint1 = 14;
// A point takes 10 bytes plus 2 per entry. Point 1 has one entry, 12 bytes, so point 2 starts at
// 14 + 12 = 26.
constexpr uint32_t kPoint2 = 26;
// Point 2 has three entries, 10 + 3 * 2 = 16 bytes, hence 26 + 16 = 42. These offsets must follow
// any change to the number of entries in the earlier points.
constexpr uint32_t kPoint3 = 42;

// Rewrites point 1 (12 bytes in the image) with other contents of the same size.
std::function<void(DatabaseImage&)> Point1(float lat, float lon, uint8_t kind, IsaEntry entry,
                                           int count = -1) {
  // Captures by value, because the returned function runs long after the arguments are gone.
  // Passing one entry keeps the point at 12 bytes, so points 2 and 3 and the index offsets stay
  // right even when count states another number, such as 0 or 26.
  return [=](DatabaseImage& i) { i.IsaPoint(kIsa + kPoint1, lat, lon, kind, {entry}, count); };
}

// Rewrites point 2 (16 bytes) with three entries.
std::function<void(DatabaseImage&)> Point2Entries(IsaEntry a, IsaEntry b, IsaEntry c) {
  // Three entries keep the 16 bytes, so point 3 stays at offset 42 and a failure can come only
  // from the entries themselves.
  return [=](DatabaseImage& i) { i.IsaPoint(kIsa + kPoint2, 59.25f, 18.2f, 4, {a, b, c}); };
}

// Three points at -33.75, -33.62 and -33.52 degrees; band -33.7 names point
// 1, band -33.6 names point 1 + `later` (only point 2 is right).
std::function<void(DatabaseImage&)> SouthernPoints(uint32_t later) {
  return [later](DatabaseImage& i) {
    // Index entries are 10 bytes each after a 2-byte head: type at +0, start at +1, end at +4,
    // record count at +7. Entry 8 is the ISA area; its count must drop to the three points written
    // below.
    PutLeU24(&i.bytes[2 + 8 * 10 + 7], 3);
    uint32_t at = i.IsaPoint(kIsa, -33.75f, -53.0f, 0, {{1, 1}});
    at = i.IsaPoint(at, -33.62f, -53.0f, 0, {{1, 1}});
    i.IsaPoint(at, -33.52f, -53.0f, 0, {{1, 1}});
    // Clears the 1800 records of 6 bytes, since the bands of the original points would otherwise
    // still name points that have now been overwritten.
    i.Fill(kIsaIndex, 1800 * 6, 0);
    i.IndexEntry(-337, 1, 12);
    // Each of these points is 12 bytes. With later = 1 the band names point 2 at offset 24
    // (-33.52, north of -33.6); with 0 it names point 1 at offset 12, whose -33.62 lies south of
    // the band.
    i.IndexEntry(-336, 1 + later, 12 + 12 * later);
  };
}

// Point 3 with 25 entries, keys 0 to 23 rising, speed type 1; the last
// entry has `last_key` and `last_speed_type`. The last point may grow:
// nothing follows it.
std::function<void(DatabaseImage&)> Point3Of25Entries(uint8_t last_key, uint8_t last_speed_type) {
  return [=](DatabaseImage& i) {
    // The first entry follows the 10 bytes at the start of the point.
    uint32_t at = kIsa + kPoint3 + 10;
    // The empty list with a count of 25 leaves the entries to the loop below, which writes the key
    // and speed type bytes directly.
    i.IsaPoint(kIsa + kPoint3, 59.5f, 18.3f, 1, {}, 25);
    for (uint8_t k = 0; k < 25; ++k, at += 2) {
      // Keys must rise strictly. After key 23 a last key of 24 passes, 22 gives code 5 and 23
      // gives code 6, which shows that the comparison reaches the final entry.
      i.bytes[at] = k < 24 ? k : last_key;
      i.bytes[at + 1] = k < 24 ? 1 : last_speed_type;
    }
  };
}

// Expected addresses are the area's start 0x1000 plus the point's offset: point 1 gives 0x100E,
// point 2 0x101A and point 3 0x102A. An index record holds a point number and that point's byte
// offset, and the two must agree: point 1 with offset 15 instead of 14 is an offset error.
const IsaCase kCases[] = {
    {"Valid", [](DatabaseImage&) {}, ""},
    // Points.
    {"Code1NaN", Point1(std::numeric_limits<float>::quiet_NaN(), 18.0f, 0, {1, 1}),
     "Skadad ISA-data, kod 1. Index: 1 adress: 0x00100E"},
    {"Code1NearZeroZero",
     [](DatabaseImage& i) {
       // Both coordinates are finite, yet a place this close to 0, 0 is refused with code 1. Two
       // entries keep point 0 at its 14 bytes.
       i.IsaPoint(kIsa, 0.5f, 0.5f, 0, {{1, 4}, {5, 3}});
     },
     "Skadad ISA-data, kod 1. Index: 0 adress: 0x001000"},
    {"Code2LatitudeDown", Point1(58.9f, 18.0f, 0, {1, 1}),
     "Skadad ISA-data, kod 2. Index: 1 adress: 0x00100E"},
    {"EqualLatitudesAtTheTop",
     [](DatabaseImage& i) {
       // Gives point 3 the same 59.25 as the point before it. Equal neighbours pass; code 2 needs
       // a falling latitude.
       i.IsaPoint(kIsa + kPoint3, 59.25f, 18.3f, 1, {{2, 2}});
     },
     ""},
    {"Code3KindFive", Point1(59.25f, 18.0f, 5, {1, 1}),
     "Skadad ISA-data, kod 3. Index: 1 adress: 0x00100E"},
    {"KindFour", Point1(59.25f, 18.0f, 4, {1, 1}), ""},
    {"Code3NoEntries", Point1(59.25f, 18.0f, 0, {1, 1}, 0),
     "Skadad ISA-data, kod 3. Index: 1 adress: 0x00100E"},
    {"Code3TwentySixEntries", Point1(59.25f, 18.0f, 0, {1, 1}, 26),
     "Skadad ISA-data, kod 3. Index: 1 adress: 0x00100E"},
    {"Code4BeyondSpeed", Point1(59.25f, 18.0f, 0, {1, 5}),
     "Skadad ISA-data, kod 4. Index: 1 adress: 0x00100E"},
    {"Code4NinthBit", Point1(59.25f, 18.0f, 0, {1, 0x100}),
     "Skadad ISA-data, kod 4. Index: 1 adress: 0x00100E"},
    {"Code4BeyondOldSpeed",
     [](DatabaseImage& i) {
       PutLeU24(&i.bytes[2 + 0 * 10 + 7], 8);  // Speed now has 8 records, OldSpeed still 6
       // Fills the added records 4 to 7 with usable contents, so that the larger Speed table
       // itself raises no error before the ISA points are reached.
       for (uint32_t k = 4; k < 8; ++k) i.Speed(k, {0x65, 3, 3, 255, 0x7F, 255, 0, 0xAA});
       // Type 7 is within the 8 Speed records but beyond the 6 of OldSpeed, so the smaller table
       // sets the limit.
       Point1(59.25f, 18.0f, 0, {1, 7})(i);
     },
     "Skadad ISA-data, kod 4. Index: 1 adress: 0x00100E"},
    {"SpeedTypeEqualToRecords", Point1(59.25f, 18.0f, 0, {1, 4}), ""},
    {"Code5KeysDown", Point2Entries({4, 1}, {3, 1}, {9, 1}),
     "Skadad ISA-data, kod 5. Index: 2 adress: 0x00101A"},
    {"Code6KeysEqual", Point2Entries({3, 1}, {3, 1}, {9, 1}),
     "Skadad ISA-data, kod 6. Index: 2 adress: 0x00101A"},
    {"Code6LastKeysEqual", Point2Entries({3, 1}, {9, 1}, {9, 1}),
     "Skadad ISA-data, kod 6. Index: 2 adress: 0x00101A"},
    {"Code4BeforeCode5", Point2Entries({4, 1}, {3, 99}, {9, 1}),
     "Skadad ISA-data, kod 4. Index: 2 adress: 0x00101A"},
    {"FirstKeyZero", Point2Entries({0, 1}, {1, 1}, {2, 1}), ""},
    {"TwentyFiveEntries",
     [](DatabaseImage& i) {
       // The last point may grow: nothing follows it.
       uint32_t at = kIsa + kPoint3 + 10;
       i.IsaPoint(kIsa + kPoint3, 59.5f, 18.3f, 1, {}, 25);
       for (uint8_t k = 0; k < 25; ++k, at += 2) i.bytes[at] = k;
     },
     ""},
    {"TwentyFiveEntriesUpToTheLast", Point3Of25Entries(24, 4), ""},
    {"Code4InTheTwentyFifthEntry", Point3Of25Entries(24, 5),
     "Skadad ISA-data, kod 4. Index: 3 adress: 0x00102A"},
    {"Code5InTheTwentyFifthEntry", Point3Of25Entries(22, 1),
     "Skadad ISA-data, kod 5. Index: 3 adress: 0x00102A"},
    {"Code6InTheTwentyFifthEntry", Point3Of25Entries(23, 1),
     "Skadad ISA-data, kod 6. Index: 3 adress: 0x00102A"},
    {"HighAddressesInTheText",
     [](DatabaseImage& i) {
       // Move the ISA area to 0x7000 and break its first point there.
       PutLeU24(&i.bytes[2 + 8 * 10 + 1], 0x7000);
       PutLeU24(&i.bytes[2 + 8 * 10 + 4], 0x7FFE);
       // With one record the check has just the broken point at 0x7000 to read there; kind 7 is
       // above the highest accepted kind, 4.
       PutLeU24(&i.bytes[2 + 8 * 10 + 7], 1);
       i.IsaPoint(0x7000, 59.0f, 18.0f, 7, {{1, 1}});
     },
     "Skadad ISA-data, kod 3. Index: 0 adress: 0x007000"},
    // Latitude index.
    {"IndexOf1799", [](DatabaseImage& i) { PutLeU24(&i.bytes[2 + 9 * 10 + 7], 1799); },
     "Ogiltig storlek på ISA index"},
    {"IndexOf1801", [](DatabaseImage& i) { PutLeU24(&i.bytes[2 + 9 * 10 + 7], 1801); },
     "Ogiltig storlek på ISA index"},
    {"IndexOffsetWrong", [](DatabaseImage& i) { i.IndexEntry(592, 1, 15); },
     "Offsetfel i ISA index"},
    {"IndexRecordBeyondPoints", [](DatabaseImage& i) { i.IndexEntry(592, 4, 58); },
     "Offsetfel i ISA index"},
    {"IndexRecordFarBeyondPoints", [](DatabaseImage& i) { i.IndexEntry(592, 0xFFFFFF, 14); },
     "Offsetfel i ISA index"},
    {"IndexNamesPointTooFarSouth", [](DatabaseImage& i) { i.IndexEntry(593, 1, kPoint1); },
     "Felsorterat ISA index, lat för stor 593 59.30000 59.25000"},
    {"IndexNamesPointTooFarNorth", [](DatabaseImage& i) { i.IndexEntry(592, 3, kPoint3); },
     "Felsorterat ISA index, lat för liten 592 59.20000 59.25000"},
    {"IndexNamesFirstPointByOffset", [](DatabaseImage& i) { i.IndexEntry(590, 0, 0); }, ""},
    {"IndexNamesFirstPointForLaterBand", [](DatabaseImage& i) { i.IndexEntry(591, 0, 0); }, ""},
    {"IndexEmptyBandOutsidePoints", [](DatabaseImage& i) { i.IndexEntry(596, 1, 99); }, ""},
    {"IndexEntriesAllEmpty", [](DatabaseImage& i) { i.Fill(kIsaIndex, 1800 * 6, 0); }, ""},
    {"IndexWithinSlackAbove",
     [](DatabaseImage& i) {
       i.IsaPoint(kIsa + kPoint2, 59.2995f, 18.2f, 4, {{3, 1}, {4, 2}, {127, 3}});
       // Band 593 now names point 2, which lies 0.0005 degrees south of 59.3 and is still
       // accepted.
       i.IndexEntry(593, 2, kPoint2);
     },
     ""},
    {"IndexBeyondSlackAbove",
     [](DatabaseImage& i) {
       // Here the point is 0.0015 degrees south of the band, beyond the tolerance.
       i.IsaPoint(kIsa + kPoint2, 59.2985f, 18.2f, 4, {{3, 1}, {4, 2}, {127, 3}});
       i.IndexEntry(593, 2, kPoint2);
     },
     "Felsorterat ISA index, lat för stor 593 59.30000 59.29850"},
    {"IndexWithinSlackBelow",
     [](DatabaseImage& i) {
       // The index is left alone: band 593 names point 3, and the point before it may lie at most
       // a small tolerance north of 59.3. 0.0009 passes, 0.0011 in the next case does not.
       i.IsaPoint(kIsa + kPoint2, 59.3009f, 18.2f, 4, {{3, 1}, {4, 2}, {127, 3}});
     },
     ""},
    {"IndexBeyondSlackBelow",
     [](DatabaseImage& i) {
       i.IsaPoint(kIsa + kPoint2, 59.3011f, 18.2f, 4, {{3, 1}, {4, 2}, {127, 3}});
     },
     "Felsorterat ISA index, lat för liten 593 59.30000 59.30110"},
    {"SouthernLatitudes", SouthernPoints(1), ""},
    {"SouthernLatitudesText", SouthernPoints(0),
     "Felsorterat ISA index, lat för stor -336 -33.60000 -33.62000"},
};

class IsaCheckTest : public FlashMapTest, public ::testing::WithParamInterface<IsaCase> {};

TEST_P(IsaCheckTest, PassesOrStopsAtTheFirstFault) {
  DatabaseImage image;
  GetParam().mutate(image);
  // The check stops at the first fault, so a mutation with two faults shows which rule runs first,
  // as in Code4BeforeCode5.
  const bool passed = device_->CheckFlash(image.bytes, false);
  if (GetParam().message.empty()) {
    EXPECT_TRUE(passed) << device_->ErrorString;
  } else {
    EXPECT_FALSE(passed);
    ExpectFailure(GetParam().message);
  }
}

// GoogleTest needs unique names of letters, digits and underscores here, so a new case's name must
// follow that.
INSTANTIATE_TEST_SUITE_P(Rules, IsaCheckTest, ::testing::ValuesIn(kCases),
                         [](const auto& case_info) { return std::string(case_info.param.name); });

TEST_F(FlashMapTest, NoIsaAreaMeansNoIndexEntryIsChecked) {
  DatabaseImage image;
  image.bytes[2 + 8 * 10] = 77;  // the ISA entry becomes an unknown type
  // The same wrong offset fails in IndexOffsetWrong. It passes here because the index is checked
  // against the ISA area, and no entry has that type any more.
  image.IndexEntry(592, 1, 15);
  EXPECT_TRUE(device_->CheckFlash(image.bytes, false)) << device_->ErrorString;
}

}  // namespace
