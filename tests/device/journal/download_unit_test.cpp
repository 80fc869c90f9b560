// Downloading, measuring and emptying the journal of emulated Sivrek units
// (19-byte and 22-byte points) and a Pathvane unit over pseudo-terminals.
#include <ostream>
#include <string>
#include <vector>

#include "journal_scenarios.h"
#include "journal_unit_fixture.h"
#include "unit_emulator/sample_unit.h"

namespace {

using namespace journal_images;

// Builds the flash and EEPROM images of an emulated unit, connects the device object to it and
// checks what the journal methods return and leave behind. A download gives a trip count of zero
// or more, with the trips in LogData, or a negative code that tells the failures apart: -1 no
// journal, -2 EEPROM read, -3 empty journal, -4 unusable journal area, -5 flash read. The Sivrek
// tests run once per point layout, and the layout decides both the image and the expected trips.
// Images are made before Connect, and later changes go through the running unit.
constexpr uint32_t kJournalStart = 0x20000;
constexpr uint32_t kJournalStop = 0x2FFFF;
// The capacity that usage is measured against: ten counted points are 10 percent. The area of
// 0x10000 bytes has ample room, as 100 points of 22 bytes take only 2200.
constexpr uint32_t kJournalRecords = 100;

struct SivrekKind {
  const char* name;
  ue::UnitKind kind;
  // Has to agree with `kind`: the tests lay out the points by this flag, while the emulated unit
  // takes its type from `kind`.
  bool long_points;
};

// googletest finds this by argument-dependent lookup and prints the case by name in a failure
// message instead of dumping its bytes.
void PrintTo(const SivrekKind& kind, std::ostream* os) {
  *os << kind.name;
}

const SivrekKind kSivrekKinds[] = {
    {"ShortPoints", ue::UnitKind::kSivrek32Mbit, false},
    {"LongPoints", ue::UnitKind::kSivrekPic32, true},
};

class SivrekJournalTest : public JournalUnitTest, public ::testing::WithParamInterface<SivrekKind> {
 protected:
  // The unit with `points` from slot 0, `count` of them counted.
  ue::UnitDescription Unit(const std::vector<Point>& points, uint16_t count) {
    ue::UnitDescription unit = Sivrek(GetParam().kind);
    // The image is 0x30000 bytes and ends with the journal's last byte. PutFlash copies it from
    // address 0 without a size check, so the unit's flash must be at least that large.
    SivrekFlash flash(kJournalStop + 1, kJournalStart, kJournalStop, kJournalRecords);
    flash.Points(points, GetParam().long_points);
    PutFlash(unit, flash.bytes);
    SetSivrekJournal(unit.eeprom, kLastLat, kLastLon, kLastTime, kLastMeter, count, 3);
    return unit;
  }
  bool LongPoints() const { return GetParam().long_points; }
};

// The journal has five points, and the unit's last position is added as a sixth entry to close the
// trip still in progress. That is why `lb` is one longer than the points, and why the status line
// tells of a backup end point.
TEST_P(SivrekJournalTest, CountedPointsAndTheTripInProgressBecomeTrips) {
  const std::vector<Point> points = TwoTrips(LongPoints());
  Connect(Unit(points, static_cast<uint16_t>(points.size())));
  const int32_t trips = device_->DownloadTripbook(false);
  ExpectTrips(device_->LogData, trips, TwoTripsExpected(LongPoints()));
  EXPECT_EQ(device_->lb_size, points.size() + 1);
  ASSERT_EQ(device_->lb.size(), points.size() + 1);
  EXPECT_EQ(device_->lb.back().Rec, 1);
  EXPECT_EQ(status_.lines,
            std::vector<std::string>{"Backup-slutpunkt, kontrollera körjournal på post 1"});
  EXPECT_FALSE(device_->Date7168Bug);
}

// With a single start point there is no recorded end, so the trip can only be closed by the last
// position in the EEPROM.
TEST_P(SivrekJournalTest, AOneStartJournalEndsAtTheUnitsLastPosition) {
  std::vector<Point> points = TwoTrips(LongPoints());
  points.erase(points.begin(), points.begin() + 4);  // the button point only
  points[0].rec = LongPoints() ? kStart : 0x3E;      // code 14: a start point too
  Connect(Unit(points, 1));
  const int32_t trips = device_->DownloadTripbook(false);
  // The lone point begins the same stretch as the fourth expected trip, so that trip is reused.
  // Turning the point into a plain start clears the button mark, and only the long layout gives a
  // driver here.
  std::vector<TripbookDataStruct> expected = {TwoTripsExpected(LongPoints())[3]};
  expected[0].KnappPunkt = false;
  expected[0].UserID = LongPoints() ? kDriver : 0;
  ExpectTrips(device_->LogData, trips, expected);
}

TEST_P(SivrekJournalTest, DeletingKeepsThePointsForIncludeAll) {
  // Slots hold the second day's trip before the first day's: IncludeAll
  // orders the points by time.
  std::vector<Point> points = TwoTrips(LongPoints());
  // Points 2 to 4 go into the first slots and points 0 and 1 after them, so reading in slot order
  // would give the later trip first.
  std::vector<Point> slots(points.begin() + 2, points.end());
  slots.insert(slots.end(), points.begin(), points.begin() + 2);
  Connect(Unit(slots, static_cast<uint16_t>(slots.size())));

  ASSERT_TRUE(device_->HasLatestLogg());
  // Deleting resets the counts in the EEPROM but leaves the points in flash. A normal download
  // trusts the count and gives -3, while the one with `true` goes through the slots and finds the
  // trips again.
  ASSERT_TRUE(device_->DeleteTripbookData());
  EXPECT_FALSE(device_->HasLatestLogg());  // as identifying the emptied unit finds
  EXPECT_EQ(SivrekPointCount(unit_->Eeprom()), 0);
  EXPECT_EQ(SivrekUploadedCount(unit_->Eeprom()), 0);
  EXPECT_EQ(device_->DownloadTripbook(false), -3);

  const int32_t trips = device_->DownloadTripbook(true);
  ExpectTrips(device_->LogData, trips, TwoTripsExpected(LongPoints()));
  // The erased slots have no date and are left out.
  EXPECT_EQ(device_->lb_size, points.size() + 1);
  EXPECT_EQ(device_->lb.size(), points.size() + 1);
}

TEST_P(SivrekJournalTest, AFailedFlashReadIsMinusFive) {
  const std::vector<Point> points = TwoTrips(LongPoints());
  Connect(Unit(points, static_cast<uint16_t>(points.size())));
  // The fault is tied to the journal's first address, so other flash reads with the same command
  // are not hit and the failure falls on the points themselves.
  unit_->Inject(ue::Fault::Flags(0x20).On('e').AtAddress(kJournalStart));
  EXPECT_EQ(device_->DownloadTripbook(false), -5);
  EXPECT_TRUE(device_->lb.empty());
  EXPECT_EQ(device_->lb_size, 0u);
}

TEST_P(SivrekJournalTest, AFailedEepromReadIsMinusTwo) {
  const std::vector<Point> points = TwoTrips(LongPoints());
  Connect(Unit(points, static_cast<uint16_t>(points.size())));
  // The two kinds read their EEPROM with different commands, so the fault has to be set on the one
  // the connected kind uses. It is injected after Connect, which therefore succeeds.
  unit_->Inject(ue::Fault::Flags(0x10).On(LongPoints() ? 'u' : 'g'));
  EXPECT_EQ(device_->DownloadTripbook(false), -2);
}

TEST_P(SivrekJournalTest, UsageFromTheFirstPointAndTheLastPosition) {
  const std::vector<Point> points = TwoTrips(LongPoints());
  // Ten points counted; the last position a month after the first point.
  ue::UnitDescription unit = Unit(points, 10);
  // Only the EEPROM is written again, to move the last position to 1 June. The count of ten is
  // more than the five points laid in flash, which is enough because usage takes its dates from
  // the first point and the last position.
  SetSivrekJournal(unit.eeprom, kLastLat, kLastLon, {2026, 6, 1, 8, 0, 0}, kLastMeter, 10);
  Connect(unit);
  // These four are given recognisable values first, so that the checks at the end show that
  // measuring usage leaves the state of a download alone.
  device_->Date7168Bug = true;
  device_->AutoAdjustDateTime = true;
  device_->BadDate = 1;
  device_->GoodDate = 2;

  EXPECT_FLOAT_EQ(device_->TripbookUsage(), 10.0f);
  EXPECT_EQ(device_->TripbookTrips, 5);
  EXPECT_NEAR(device_->TripbookFirstTrip, Local(5, 1, 10, 0), 1e-6);
  EXPECT_NEAR(device_->TripbookLastTrip, Local(6, 1, 10, 0), 1e-6);
  // 90 points are left and ten were used in the 31 days from 1 May to 1 June, so 90 x 31 / 10 =
  // 279 days.
  EXPECT_EQ(device_->TripbookDaysLeft, (100 - 10) * 31 / 10);
  EXPECT_TRUE(device_->Date7168Bug);
  EXPECT_TRUE(device_->AutoAdjustDateTime);
  EXPECT_EQ(device_->BadDate, 1);
  EXPECT_EQ(device_->GoodDate, 2);
}

// Two points make a trip, and integer division turns five points into two trips. With so few, the
// dates stay 0 and the estimate is -1.
TEST_P(SivrekJournalTest, UsageOfFewTripsHasNoDates) {
  Connect(Unit(TwoTrips(LongPoints()), 5));
  EXPECT_FLOAT_EQ(device_->TripbookUsage(), 5.0f);
  EXPECT_EQ(device_->TripbookTrips, 2);
  EXPECT_EQ(device_->TripbookFirstTrip, 0);
  EXPECT_EQ(device_->TripbookLastTrip, 0);
  EXPECT_EQ(device_->TripbookDaysLeft, -1);
}

TEST_P(SivrekJournalTest, UsageOverAShortSpanHasNoEstimate) {
  ue::UnitDescription unit = Unit(TwoTrips(LongPoints()), 8);
  // One minute short of two days after the first point at 1 May 08:00 UTC. The dates are still
  // given, but the span is too short for an estimate and the days left are -1.
  SetSivrekJournal(unit.eeprom, kLastLat, kLastLon, {2026, 5, 3, 7, 59, 0}, kLastMeter, 8);
  Connect(unit);
  EXPECT_FLOAT_EQ(device_->TripbookUsage(), 8.0f);
  EXPECT_NEAR(device_->TripbookLastTrip, Local(5, 3, 9, 59), 1e-6);
  EXPECT_EQ(device_->TripbookDaysLeft, -1);
}

TEST_P(SivrekJournalTest, AJournalAreaAtTheEndOfTheFlashTooSmallForAPoint) {
  ue::UnitDescription unit = Sivrek(GetParam().kind);
  const auto size = static_cast<uint32_t>(unit.flash.size());
  // The area is the last ten bytes of the flash, less than one point of 19 or 22 bytes. Only the
  // first 0x200 bytes are laid over the unit, and the journal bounds point far beyond them.
  SivrekFlash flash(0x200, size - 10, size - 1, 9);
  PutFlash(unit, flash.bytes);
  SetSivrekJournal(unit.eeprom, kLastLat, kLastLon, kLastTime, kLastMeter, 8);
  Connect(unit);
  // The percentage and the trip count need only the counters: 8 of 9 records is 88.9 percent, and
  // 8 / 2 is four trips. The first date needs a point from flash and stays 0.
  EXPECT_FLOAT_EQ(device_->TripbookUsage(), 800.0f / 9.0f);
  EXPECT_EQ(device_->TripbookTrips, 4);
  EXPECT_EQ(device_->TripbookFirstTrip, 0);
  EXPECT_EQ(device_->DownloadTripbook(false), -4);
  EXPECT_EQ(device_->DownloadTripbook(true), -4);
}

INSTANTIATE_TEST_SUITE_P(Sivrek, SivrekJournalTest, ::testing::ValuesIn(kSivrekKinds), CaseName());

// The unit tripbook-unit-sample-images writes for trials by hand holds the same journal in the
// point layout of each Sivrek kind.
class SampleUnitTest : public JournalUnitTest, public ::testing::WithParamInterface<SivrekKind> {};

// Four rows come from three trips, since the button point splits the last one: the third row ends
// where and when the fourth begins, 57.95, 11.96 at 12:00. No status line is expected.
TEST_P(SampleUnitTest, HoldsThreeTripsTheLastInTwoLegsAtItsButtonPoint) {
  Connect(ue::SampleJournalUnit(GetParam().kind));
  const int32_t trips = device_->DownloadTripbook(false);
  ExpectTrips(device_->LogData, trips,
              {
                  {57.70f, 11.97f, Local(5, 1, 8, 0), 58.28f, 12.29f, Local(5, 1, 9, 10), 80000.0f,
                   1, false, 0},
                  {58.28f, 12.29f, Local(5, 2, 16, 0), 58.35f, 11.93f, Local(5, 2, 16, 35),
                   23000.0f, 1, false, 0},
                  {58.35f, 11.93f, Local(5, 3, 11, 15), 57.95f, 11.96f, Local(5, 3, 12, 0),
                   48000.0f, 1, false, 0},
                  {57.95f, 11.96f, Local(5, 3, 12, 0), 57.70f, 11.97f, Local(5, 3, 12, 40),
                   36000.0f, 3, true, 0},
              });
  EXPECT_EQ(status_.lines, std::vector<std::string>{});
}

// Adds the 64 Mbit kind, which shares the short layout with the 32 Mbit one.
const SivrekKind kEverySivrekKind[] = {
    {"Sivrek32Mbit", ue::UnitKind::kSivrek32Mbit, false},
    {"Sivrek64Mbit", ue::UnitKind::kSivrek64Mbit, false},
    {"SivrekPic32", ue::UnitKind::kSivrekPic32, true},
};
INSTANTIATE_TEST_SUITE_P(Sample, SampleUnitTest, ::testing::ValuesIn(kEverySivrekKind), CaseName());

class PathvaneJournalTest : public JournalUnitTest {
 protected:
  ue::UnitDescription Unit(const PathvaneJournal& journal) {
    ue::UnitDescription unit = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
    // `start_log` counts blocks of 16 bytes, so it is multiplied to get the flash address. The
    // trips are written there, so it must lie inside the flash.
    PutTrips(unit.flash, uint32_t{journal.start_log} * 16, ThreeTrips());
    SetPathvaneJournal(unit.eeprom, journal);
    return unit;
  }
};

TEST_F(PathvaneJournalTest, TripsWithTheOneInProgress) {
  Connect(Unit(ThreeTripsJournal()));
  const int32_t trips = device_->DownloadTripbook(false);
  ExpectTrips(device_->LogData, trips, ThreeTripsExpected());
  EXPECT_TRUE(status_.lines.empty());
}

// Unlike a Sivrek unit, an emptied Pathvane gives -3 even when everything is asked for.
TEST_F(PathvaneJournalTest, DeletingEmptiesTheJournal) {
  Connect(Unit(ThreeTripsJournal()));
  ASSERT_TRUE(device_->HasLatestLogg());
  ASSERT_TRUE(device_->DeleteTripbookData());
  EXPECT_FALSE(device_->HasLatestLogg());
  EXPECT_EQ(PathvaneTripCount(unit_->Eeprom()), 0);
  EXPECT_EQ(device_->DownloadTripbook(false), -3);
  EXPECT_EQ(device_->DownloadTripbook(true), -3);
}

TEST_F(PathvaneJournalTest, Usage) {
  // The trip in progress stands ten days after the first trip began.
  PathvaneJournal journal = ThreeTripsJournal();
  journal.last = {2026, 5, 11, 8, 0, 0};
  Connect(Unit(journal));
  // Three of 1000 trips is 0.3 percent. The days left are 997 x 10 / 3, cut to 3323.
  EXPECT_FLOAT_EQ(device_->TripbookUsage(), 0.3f);
  EXPECT_EQ(device_->TripbookTrips, 3);
  EXPECT_NEAR(device_->TripbookFirstTrip, Local(5, 1, 10, 0), 1e-6);
  EXPECT_NEAR(device_->TripbookLastTrip, Local(5, 11, 10, 0), 1e-6);
  EXPECT_EQ(device_->TripbookDaysLeft, (1000 - 3) * 10 / 3);
}

// A capacity of zero would make the percentage a division by zero, so usage answers -1 and leaves
// the trip count at 0.
TEST_F(PathvaneJournalTest, UsageWithoutCapacityIsUnknown) {
  PathvaneJournal journal = ThreeTripsJournal();
  journal.max_log = 0;
  Connect(Unit(journal));
  EXPECT_EQ(device_->TripbookUsage(), -1.0f);
  EXPECT_EQ(device_->TripbookTrips, 0);
  EXPECT_EQ(device_->TripbookDaysLeft, -1);
}

TEST_F(PathvaneJournalTest, TripsBeyondTheFlashAreNotRead) {
  PathvaneJournal journal = ThreeTripsJournal();
  journal.start_log = 0xFFFF;  // 1 MiB, beyond the 528 KiB flash
  // Built from the good journal, because Unit() would otherwise write the trips at 0xFFFF x 16,
  // outside the flash image. The bad start is put into the running unit's EEPROM afterwards.
  Connect(Unit(ThreeTripsJournal()));
  std::vector<uint8_t> ee = unit_->Eeprom();
  SetPathvaneJournal(ee, journal);
  unit_->Model().SetEeprom(ee);
  // Counted after connecting, so that the comparison at the end covers only the download and the
  // usage call: neither may send another 'F' request.
  const std::size_t reads = Heard('F');
  EXPECT_EQ(device_->DownloadTripbook(false), -4);
  EXPECT_FLOAT_EQ(device_->TripbookUsage(), 0.3f);
  EXPECT_EQ(device_->TripbookFirstTrip, 0);
  EXPECT_EQ(Heard('F'), reads);
}

TEST_F(JournalUnitTest, AUnitWithoutJournalIsMinusOne) {
  // The `false` describes a unit without the tripbook, so the calls fail for want of a journal and
  // not because it is empty.
  Connect(Sivrek(ue::UnitKind::kSivrek32Mbit, false));
  EXPECT_EQ(device_->DownloadTripbook(false), -1);
  EXPECT_EQ(device_->TripbookUsage(), -1.0f);
  EXPECT_FALSE(device_->DeleteTripbookData());
}

}  // namespace
