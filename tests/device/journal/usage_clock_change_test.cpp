// How full the journal is, when its first and last time stamps lie on either
// side of the autumn clock change in Stockholm: the order and the span come
// from the UTC moments the unit recorded, while the fields keep local time.
#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "journal_scenarios.h"
#include "journal_unit_fixture.h"
#include "time_zone.h"

namespace {

using namespace journal_images;

constexpr uint32_t kJournalStart = 0x20000;
constexpr uint32_t kJournalStop = 0x2FFFF;
constexpr uint32_t kJournalRecords = 100;
constexpr uint16_t kPointsCounted = 10;  // five trips of two points
constexpr uint16_t kPathvaneCapacity = 100;
constexpr uint16_t kPathvaneTrips = 5;

struct UnitKind {
  const char* name;
  enum { kSivrekShort, kSivrekLong, kPathvane } family;
};

struct ChangeCase {
  const char* name;
  Utc first;  // the oldest point or trip start
  Utc last;   // the unit's latest position
  // Local times, 2025, of the two stamps (Stockholm: UTC+2 until 26 October
  // 01:00 UTC, UTC+1 after).
  int first_local[4];  // month, day, hour, minute
  int last_local[4];
  int32_t sivrek_days_left;    // 10 of 100 points used
  int32_t pathvane_days_left;  // 5 of 100 trips used
};

void PrintTo(const UnitKind& kind, std::ostream* os) {
  *os << kind.name;
}
void PrintTo(const ChangeCase& c, std::ostream* os) {
  *os << c.name;
}

const UnitKind kUnitKinds[] = {
    {"SivrekShortPoints", UnitKind::kSivrekShort},
    {"SivrekLongPoints", UnitKind::kSivrekLong},
    {"Pathvane", UnitKind::kPathvane},
};

const ChangeCase kChangeCases[] = {
    // 02:50 summer time, then 02:10 winter time twenty minutes later: in
    // local time the last would lie before the first.
    {"LastInTheRepeatedHour",
     {2025, 10, 26, 0, 50, 0},
     {2025, 10, 26, 1, 10, 0},
     {10, 26, 2, 50},
     {10, 26, 2, 10},
     -1,
     -1},
    // Three days and half an hour in UTC, half an hour short of three days
    // in local time (no estimate). Days left: 90 x 3.0208 / 10 = 27.19
    // (Sivrek), 95 x 3.0208 / 5 = 57.40 (Pathvane).
    {"SpanAcrossTheChange",
     {2025, 10, 23, 1, 0, 0},
     {2025, 10, 26, 1, 30, 0},
     {10, 23, 3, 0},
     {10, 26, 2, 30},
     27,
     57},
};

class UsageAcrossTheClockChangeTest
    : public JournalUnitTest,
      public ::testing::WithParamInterface<std::tuple<UnitKind, ChangeCase>> {
 protected:
  ue::UnitDescription Unit(const UnitKind& kind, const ChangeCase& c) {
    if (kind.family == UnitKind::kPathvane) {
      ue::UnitDescription unit = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
      std::vector<Trip> trips = ThreeTrips();
      trips[0].start = c.first;
      PathvaneJournal journal = ThreeTripsJournal();
      journal.num_log = kPathvaneTrips;
      journal.max_log = kPathvaneCapacity;
      journal.last = c.last;
      PutTrips(unit.flash, uint32_t{journal.start_log} * 16, trips);
      SetPathvaneJournal(unit.eeprom, journal);
      return unit;
    }
    const bool long_points = kind.family == UnitKind::kSivrekLong;
    ue::UnitDescription unit =
        Sivrek(long_points ? ue::UnitKind::kSivrekPic32 : ue::UnitKind::kSivrek32Mbit);
    std::vector<Point> points = TwoTrips(long_points);
    points[0].time = c.first;
    SivrekFlash flash(kJournalStop + 1, kJournalStart, kJournalStop, kJournalRecords);
    flash.Points(points, long_points);
    PutFlash(unit, flash.bytes);
    SetSivrekJournal(unit.eeprom, kLastLat, kLastLon, c.last, kLastMeter, kPointsCounted);
    return unit;
  }

 private:
  // The unit fixture's zone gives way to one whose clock change the cases name.
  test_support::ScopedTimeZone stockholm_{"Europe/Stockholm"};
};

TEST_P(UsageAcrossTheClockChangeTest, OrderAndSpanComeFromTheUtcMoments) {
  const auto& [kind, c] = GetParam();
  Connect(Unit(kind, c));

  device_->TripbookUsage();

  const auto local = [](const int(&t)[4]) {
    return platform::EncodeDateTime(2025, t[0], t[1], t[2], t[3], 0);
  };
  EXPECT_NEAR(device_->TripbookFirstTrip, local(c.first_local), 1e-6);
  EXPECT_NEAR(device_->TripbookLastTrip, local(c.last_local), 1e-6);
  EXPECT_EQ(device_->TripbookDaysLeft,
            kind.family == UnitKind::kPathvane ? c.pathvane_days_left : c.sivrek_days_left);
}

INSTANTIATE_TEST_SUITE_P(Stockholm, UsageAcrossTheClockChangeTest,
                         ::testing::Combine(::testing::ValuesIn(kUnitKinds),
                                            ::testing::ValuesIn(kChangeCases)),
                         [](const auto& test_info) {
                           return std::string(std::get<0>(test_info.param).name) +
                                  std::get<1>(test_info.param).name;
                         });

}  // namespace
