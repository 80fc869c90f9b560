// Pathvane trips (one record per trip) into checked trips.
#include <limits>
#include <string>
#include <vector>

#include "device/journal/journal_geometry.h"
#include "journal_fixture.h"

namespace {

// Every valid position has this longitude, so the latitude alone decides the straight-line
// distance of a trip.
constexpr float kLon = 11.97f;
constexpr float kLat = 57.70f;
// Latitude steps with a straight line of about 2000 m and 1900 m.
constexpr float kLat2000 = kLat + 0.017982f;
constexpr float kLat1900 = kLat + 0.017082f;

// Minutes after 10 May 2025 08:00 UTC (10:00 local).
void SetTime(int minutes, uint8_t& y, uint8_t& mo, uint8_t& d, uint8_t& h, uint8_t& mi) {
  // The date is fixed and never carried, so `minutes` must stay below 960, where the hour would
  // reach 24. Minute 70 gives 550, which is 09:10 UTC.
  const int total = 8 * 60 + minutes;
  y = 25;
  mo = 5;
  d = 10;
  h = static_cast<uint8_t>(total / 60);
  mi = static_cast<uint8_t>(total % 60);
}

// The local counterpart of SetTime: the same minute count from 10:00, since 10 May has summer time
// (UTC+2) in the fixture's zone. Minute 70 gives 670, which is 11:10.
TDateTime LocalAt(int minutes) {
  const int total = 10 * 60 + minutes;
  return platform::EncodeDate(2025, 5, 10) + platform::EncodeTime(total / 60, total % 60, 0, 0);
}

// Gives a trip with valid positions and times as long as the arguments are; fields not set here
// are zero. The With... helpers then spoil one part of it.
LOGPOS Trip(float start_lat, int start_min, float stop_lat, int stop_min, float distance) {
  LOGPOS t{};
  t.StartLat = start_lat;
  t.StartLon = kLon;
  SetTime(start_min, t.StartYear, t.StartMonth, t.StartDay, t.StartHour, t.StartMinute);
  t.StopLat = stop_lat;
  t.StopLon = kLon;
  SetTime(stop_min, t.StopYear, t.StopMonth, t.StopDay, t.StopHour, t.StopMinute);
  t.Distance = distance;
  return t;
}

// Takes the trip by value and returns the changed copy, as the helpers below do, so calls can be
// nested to put several faults into one trip.
LOGPOS WithStartMonth(LOGPOS t, uint8_t month) {
  t.StartMonth = month;
  return t;
}

LOGPOS WithStopDay(LOGPOS t, uint8_t day) {
  t.StopDay = day;
  return t;
}

LOGPOS WithStart(LOGPOS t, float lat, float lon) {
  t.StartLat = lat;
  t.StartLon = lon;
  return t;
}

LOGPOS WithStop(LOGPOS t, float lat, float lon) {
  t.StopLat = lat;
  t.StopLon = lon;
  return t;
}

// Holds only what differs between cases. The longitude and the fields that a trip does not supply
// are compared with constants in the test.
struct ExpectedTrip {
  float start_lat;
  int start_min;
  float stop_lat;
  int stop_min;
  float distance;
};

// `accepted` lists the surviving trips in order without gaps, while `lines` must match the status
// list exactly, in text and order. The number in a line is the zero-based place in `trips`, so it
// still counts the refused ones.
struct PathvaneCase {
  std::string name;
  std::vector<LOGPOS> trips;
  std::vector<ExpectedTrip> accepted;
  std::vector<std::string> lines;
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// An infinite meter is refused with the same status line as NaN.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Computed by the function under use rather than written as a number, because the replaced
// distance is compared for exact equality.
float Crow1900() {
  return CalcDistance(kLat, kLon, kLat1900, kLon);
}

// The meter is judged against the straight line: 500 m against about 2000 m is refused, while 800
// m against about 1900 m is kept and replaced by 1.3 times the straight line. One trip can give
// several lines: the trip with five faults reports all five, yet nothing about time order or
// straight line, and the good trip after it is still accepted. A negative meter between distant
// points gives two lines, a zero meter at one point just one.
std::vector<PathvaneCase> Cases() {
  return {
      {"Empty", {}, {}, {}},
      {"PlainTrip", {Trip(kLat, 0, kLat2000, 10, 2500)}, {{kLat, 0, kLat2000, 10, 2500}}, {}},
      {"MeterQuarterOfTheStraightLineIsReported",
       {Trip(kLat, 0, kLat2000, 10, 500)},
       {},
       {"Avståndet fågelvägen mellan start och slutpunkt är längre än trippmätaren på post 0"}},
      {"MeterShortButPlausibleBecomesStraightLineTimes1Point3",
       {Trip(kLat, 0, kLat1900, 10, 800)},
       {{kLat, 0, kLat1900, 10, static_cast<float>(static_cast<double>(Crow1900()) * 1.3)}},
       {}},
      {"BadPositionsTimesAndMeter",
       {WithStop(WithStart(WithStopDay(WithStartMonth(Trip(kLat, 0, kLat2000, 10, kNaN), 13), 0),
                           0.1f, 0.2f),
                 95.0f, kLon),
        Trip(kLat, 20, kLat2000, 30, 2500)},
       {{kLat, 20, kLat2000, 30, 2500}},
       {"ogiltiga startkoordinater på post 0", "ogiltiga slutkoordinater på post 0",
        "ogiltig start tidsstämpel på post 0", "ogiltig slut tidsstämpel på post 0",
        "NAN (not a number) upptäckt på trippmätaren på post 0"}},
      {"InfiniteMeter",
       {Trip(kLat, 0, kLat2000, 10, kInf)},
       {},
       {"NAN (not a number) upptäckt på trippmätaren på post 0"}},
      {"StartAfterStop",
       {Trip(kLat, 10, kLat2000, 0, 2500)},
       {},
       {"Tidsstämpeln för starttid är senare än sluttid på post 0"}},
      {"StartBeforePreviousStop",
       {Trip(kLat, 0, kLat2000, 30, 2500), Trip(kLat2000, 20, kLat, 40, 2500),
        Trip(kLat2000, 50, kLat, 60, 2400)},
       {{kLat, 0, kLat2000, 30, 2500}, {kLat2000, 50, kLat, 60, 2400}},
       {"Tidstämpeln för startpunkt på post 1 ligger före föregående tidsstämpel"}},
      {"ZeroMeter",
       {Trip(kLat, 0, kLat, 10, 0)},
       {},
       {"Trippmätaren är noll eller negativ på post 0"}},
      {"NegativeMeterFarAway",
       {Trip(kLat, 0, kLat2000, 10, -5)},
       {},
       {"Avståndet fågelvägen mellan start och slutpunkt är längre än trippmätaren på post 0",
        "Trippmätaren är noll eller negativ på post 0"}},
  };
}

class PathvaneCheckTest : public JournalTest, public ::testing::WithParamInterface<PathvaneCase> {};

TEST_P(PathvaneCheckTest, AcceptedTripsAndStatusLines) {
  const PathvaneCase& c = GetParam();
  std::vector<LOGPOS> trips = c.trips;
  const int32_t accepted = device_->PathvaneTripsToLogData(trips);
  // Stops here on a wrong count, so the loop below does not compare trips that were never
  // accepted.
  ASSERT_EQ(accepted, static_cast<int32_t>(c.accepted.size()));
  // LogData keeps the size of the input even when trips are refused. The accepted ones are packed
  // at the front, so only the returned count tells where they end.
  EXPECT_EQ(device_->LogData.size(), c.trips.size());
  for (std::size_t k = 0; k < c.accepted.size(); ++k) {
    SCOPED_TRACE("trip " + std::to_string(k));
    const ExpectedTrip& want = c.accepted[k];
    const TripbookDataStruct& got = device_->LogData[k];
    EXPECT_EQ(got.StartLat, want.start_lat);
    EXPECT_EQ(got.StartLon, kLon);
    EXPECT_DOUBLE_EQ(got.StartTid, LocalAt(want.start_min));
    EXPECT_EQ(got.SlutLat, want.stop_lat);
    EXPECT_EQ(got.SlutLon, kLon);
    EXPECT_DOUBLE_EQ(got.SlutTid, LocalAt(want.stop_min));
    // Exact comparison: a plausible meter must pass through unchanged, and a replaced one must be
    // rounded to float only after multiplying in double.
    EXPECT_EQ(got.Distance, want.distance);
    // A Pathvane trip has no source for these three, so they must come out as zero or false.
    EXPECT_EQ(got.TravelType, 0);
    EXPECT_FALSE(got.KnappPunkt);
    EXPECT_EQ(got.UserID, 0u);
  }
  EXPECT_EQ(status_.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Trips, PathvaneCheckTest, ::testing::ValuesIn(Cases()),
                         [](const auto& param_info) { return param_info.param.name; });

// Trips around the clock changes of 2025 (30 March and 26 October, 01:00 UTC): order and start
// before stop are judged on the recorded moments, in a zone with summer time and in UTC alike.
LOGPOS TripAt(float start_lat, DATETIME start, float stop_lat, DATETIME stop) {
  // The zero minutes are placeholders, overwritten below. The seconds of the stamps are dropped,
  // and 2500 m suits the roughly 2000 m between the two latitudes used.
  LOGPOS t = Trip(start_lat, 0, stop_lat, 0, 2500);
  t.StartYear = start.Year;
  t.StartMonth = start.Month;
  t.StartDay = start.Day;
  t.StartHour = start.Hour;
  t.StartMinute = start.Minute;
  t.StopYear = stop.Year;
  t.StopMonth = stop.Month;
  t.StopDay = stop.Day;
  t.StopHour = stop.Hour;
  t.StopMinute = stop.Minute;
  return t;
}

// Both offsets are named after the spring change; in autumn they apply in the opposite order.
struct ClockChangeCase {
  std::string name;
  const char* zone;
  int offset_hours_before;  // from UTC to local before spring's change (winter time)
  int offset_hours_after;   // after it (summer time)
};

class PathvaneClockChangeTest : public JournalTest,
                                public ::testing::WithParamInterface<ClockChangeCase> {};

TEST_P(PathvaneClockChangeTest, TripsAcrossTheChangesAreAccepted) {
  const ClockChangeCase& c = GetParam();
  // Replaces the zone the fixture has set; its destructor restores the original one.
  setenv("TZ", c.zone, 1);
  tzset();
  // Spring: 00:40 to 01:20 UTC. Autumn: 00:20 to 00:50, 00:55 to 01:10 (its stop lies before its
  // start in local time with summer time), 01:15 to 01:30.
  std::vector<LOGPOS> trips = {
      TripAt(kLat, Stamp(2025, 3, 30, 0, 40, 0), kLat2000, Stamp(2025, 3, 30, 1, 20, 0)),
      TripAt(kLat2000, Stamp(2025, 10, 26, 0, 20, 0), kLat, Stamp(2025, 10, 26, 0, 50, 0)),
      TripAt(kLat, Stamp(2025, 10, 26, 0, 55, 0), kLat2000, Stamp(2025, 10, 26, 1, 10, 0)),
      TripAt(kLat2000, Stamp(2025, 10, 26, 1, 15, 0), kLat, Stamp(2025, 10, 26, 1, 30, 0))};
  ASSERT_EQ(device_->PathvaneTripsToLogData(trips), 4) << ::testing::PrintToString(status_.lines);
  EXPECT_TRUE(status_.lines.empty());
  // Adding the offset cannot pass midnight, as the hours used are 0 and 1 and the offset is at
  // most 2.
  const auto local = [](int month, int day, int hour, int minute, int offset) {
    return platform::EncodeDateTime(2025, month, day, hour + offset, minute, 0);
  };
  const int before = c.offset_hours_before;
  const int after = c.offset_hours_after;
  // With summer time, 00:40 UTC is 01:40 local and 01:20 UTC is 03:20 local, so a trip of 40
  // minutes spans 100 minutes of local time.
  EXPECT_DOUBLE_EQ(device_->LogData[0].StartTid, local(3, 30, 0, 40, before));
  EXPECT_DOUBLE_EQ(device_->LogData[0].SlutTid, local(3, 30, 1, 20, after));
  // Summer time ends in autumn: the offset of spring's end comes first.
  EXPECT_DOUBLE_EQ(device_->LogData[2].StartTid, local(10, 26, 0, 55, after));
  // With summer time this trip runs from 02:55 to 02:10 local. Comparing local times would refuse
  // it as starting after its stop.
  EXPECT_DOUBLE_EQ(device_->LogData[2].SlutTid, local(10, 26, 1, 10, before));
}

INSTANTIATE_TEST_SUITE_P(Zones, PathvaneClockChangeTest,
                         ::testing::Values(ClockChangeCase{"WithSummerTime", kTestTimeZone, 1, 2},
                                           ClockChangeCase{"Utc", "UTC0", 0, 0}),
                         [](const auto& param_info) { return param_info.param.name; });

// Ties the constants to metres, since the table takes its expected distance from CalcDistance
// itself and would not notice a wrong scale.
TEST_F(JournalTest, PathvaneStraightLinesOfTheExamples) {
  EXPECT_NEAR(CalcDistance(kLat, kLon, kLat2000, kLon), 2000.0f, 1.0f);
  EXPECT_NEAR(Crow1900(), 1900.0f, 1.0f);
  std::vector<LOGPOS> trips = {Trip(kLat, 0, kLat1900, 10, 800)};
  ASSERT_EQ(device_->PathvaneTripsToLogData(trips), 1);
  // 1900 m x 1.3 is 2470 m. The 1 m allowed for the straight line grows to 1.3 m, hence the wider
  // tolerance.
  EXPECT_NEAR(device_->LogData[0].Distance, 2470.0f, 1.5f);
}

}  // namespace
