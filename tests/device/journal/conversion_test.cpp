// Sivrek journal points into trips and legs: the trips accepted and the exact
// status lines, for the sequences a unit can produce.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "device/journal/journal_geometry.h"
#include "journal_fixture.h"

namespace {

// These are the values of Rec. A passage or button point both closes the running leg and opens the
// next one.
constexpr uint8_t kStart = 0;
constexpr uint8_t kEnd = 1;
constexpr uint8_t kPassage = 2;
constexpr uint8_t kButton = 3;

// Places about 2.2 km apart along a meridian.
constexpr float kLonA = 11.97f;
constexpr float kLatA = 57.70f;
constexpr float kLatB = 57.72f;
constexpr float kLatC = 57.74f;
constexpr float kLatD = 57.76f;

// Time stamps are seconds after 10 May 2025 08:00:00 UTC (10:00 local).
DATETIME At(int seconds) {
  // 600 gives 29400 s, which splits into 08:10:00. The date is fixed, so the argument must stay
  // below 57600 or the hour would reach 24.
  const int total = 8 * 3600 + seconds;
  return Stamp(2025, 5, 10, total / 3600, total / 60 % 60, total % 60);
}

TDateTime LocalAt(int seconds) {
  // This is the same moment as At gives, two hours on, so it holds only in a zone that is at UTC+2
  // on that date. Here the argument must stay below 50400.
  const int total = 10 * 3600 + seconds;
  return platform::EncodeDate(2025, 5, 10) +
         platform::EncodeTime(total / 3600, total / 60 % 60, total % 60, 0);
}

LogBook Point(uint8_t rec, float lat, int seconds, float meter, uint8_t reason = 0,
              uint8_t driver = 0, uint8_t travel = 0) {
  // Fields without a parameter start at zero. The longitude is the same for every point built
  // here, so the distance between two of them depends on latitude alone.
  LogBook p{};
  p.Pos.lat = lat;
  p.Pos.lon = kLonA;
  p.Time = At(seconds);
  p.Distance = meter;
  p.Rec = rec;
  p.Reason = reason;
  p.Driver = driver;
  p.TravelType = travel;
  return p;
}

// The point is taken by value, so a case can spoil one property of an otherwise good point without
// touching the original.
LogBook WithTime(LogBook p, DATETIME t) {
  p.Time = t;
  return p;
}

LogBook WithLatLon(LogBook p, float lat, float lon) {
  p.Pos.lat = lat;
  p.Pos.lon = lon;
  return p;
}

struct ExpectedTrip {
  float start_lat;
  int start_s;
  float end_lat;
  int end_s;
  // The distance is the difference between two trip meter readings, not a reading. A row that
  // stops here expects travel type 0, no button and user 0.
  float distance;
  uint8_t travel_type = 0;
  bool knapp_punkt = false;
  uint32_t user = 0;
};

struct ConversionCase {
  std::string name;
  std::vector<LogBook> points;
  // Trips and lines are both compared in full and in order, so a case also states what must not
  // appear.
  std::vector<ExpectedTrip> trips;
  std::vector<std::string> lines;
};

// Both are non-finite readings, and the conversion answers them with the same status line.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// A trip meter reading that puts the straight line from A to D exactly
// `excess` metres beyond reading + 1000.
float MeterShortBy(float excess) {
  // A to D is about 6.7 km, so the readings come out near 5.7 km. At that size a float resolves
  // less than a millimetre, which keeps the 0.1 m between the accepted and the refused case
  // intact.
  const float crow = CalcDistance(kLatA, kLonA, kLatD, kLonA);
  return crow - 1000.0f - excess;
}

// User and travel type come from the start point; those on an end point are ignored. A second
// start silently replaces the first: 3050 - 50 gives 3000 m. After a passage the next leg has
// travel type 255, after a button it takes the button's type and sets KnappPunkt, and both keep
// the user. A passage stored twice opens no extra leg: the leg keeps the first point's time, 600,
// but the second point's meter, so 6500 - 3010 gives 3490 m.
std::vector<ConversionCase> Cases() {
  // Numbers in the status lines are zero-based indexes into the points. A refused start leaves no
  // open trip, so the following end is reported too. A refused end, as in
  // ZeroDistanceThenLaterEnd, leaves the start open for a later one. One point can give several
  // lines, in the order the checks run. Reason 5 on an end point adds a line, yet the trip is
  // accepted. A first start before 2007 is reported as earlier than the previous record although
  // none precedes it.
  return {
      {"Empty", {}, {}, {}},
      {"OneTrip",
       {Point(kStart, kLatA, 0, 100), Point(kEnd, kLatB, 600, 2600, 0, 7, 4)},
       {{kLatA, 0, kLatB, 600, 2500, 0, false, 0}},
       {}},
      {"StartsWithEnd",
       {Point(kEnd, kLatA, 0, 0), Point(kStart, kLatA, 60, 0), Point(kEnd, kLatB, 600, 3000)},
       {{kLatA, 60, kLatB, 600, 3000}},
       {"Förväntad startpunkt på post 0 ej funnen."}},
      {"StartEndEnd",
       {Point(kStart, kLatA, 0, 0), Point(kEnd, kLatB, 600, 3000), Point(kEnd, kLatC, 900, 6000)},
       {{kLatA, 0, kLatB, 600, 3000}},
       {"Oväntad ytterligare slutpunkt efter tidigare slutpunkt på post 2"}},
      {"StartStartEnd",
       {Point(kStart, kLatA, 0, 0, 0, 1, 1), Point(kStart, kLatB, 60, 50, 0, 2, 3),
        Point(kEnd, kLatC, 600, 3050)},
       {{kLatB, 60, kLatC, 600, 3000, 3, false, 2}},
       {}},
      {"PassageLeg",
       {Point(kStart, kLatA, 0, 0, 0, 3, 2), Point(kPassage, kLatB, 600, 3000, 0, 9, 9),
        Point(kEnd, kLatC, 1200, 6500)},
       {{kLatA, 0, kLatB, 600, 3000, 2, false, 3}, {kLatB, 600, kLatC, 1200, 3500, 255, false, 3}},
       {}},
      {"ButtonLeg",
       {Point(kStart, kLatA, 0, 0, 0, 3, 2), Point(kButton, kLatB, 600, 3000, 0, 9, 5),
        Point(kEnd, kLatC, 1200, 6500)},
       {{kLatA, 0, kLatB, 600, 3000, 2, false, 3}, {kLatB, 600, kLatC, 1200, 3500, 5, true, 3}},
       {}},
      {"PassagePointStoredTwice",
       {Point(kStart, kLatA, 0, 0, 0, 3, 2), Point(kPassage, kLatB, 600, 3000),
        Point(kPassage, kLatB, 605, 3010), Point(kEnd, kLatC, 1200, 6500)},
       {{kLatA, 0, kLatB, 600, 3000, 2, false, 3}, {kLatB, 600, kLatC, 1200, 3490, 255, false, 3}},
       {"Dubbellagrad passagepunkt på post 2"}},
      {"ZeroDistanceThenLaterEnd",
       {Point(kStart, kLatA, 0, 100), WithLatLon(Point(kEnd, kLatA, 300, 100), 57.704f, kLonA),
        Point(kEnd, kLatB, 600, 3100)},
       {{kLatA, 0, kLatB, 600, 3000}},
       {"Körsträckan är noll eller negativ på post 1"}},
      {"StraightLineExactly1000MetresOver",
       {Point(kStart, kLatA, 0, 0), Point(kEnd, kLatD, 900, MeterShortBy(0.0f))},
       {{kLatA, 0, kLatD, 900, MeterShortBy(0.0f)}},
       {}},
      {"StraightLine1000Point1MetresOver",
       {Point(kStart, kLatA, 0, 0), Point(kEnd, kLatD, 900, MeterShortBy(0.1f))},
       {},
       {"körsträckan är kortare än fågelvägen mellan start och slutpunkt på post 1"}},
      {"BackupEndPoint",
       {Point(kStart, kLatA, 0, 0), Point(kEnd, kLatB, 600, 3000, 5)},
       {{kLatA, 0, kLatB, 600, 3000}},
       {"Backup-slutpunkt, kontrollera körjournal på post 1"}},
      {"BadStartPoint",
       {WithLatLon(Point(kStart, kLatA, 0, kNaN), 0.5f, 0.5f), Point(kEnd, kLatB, 600, 3000)},
       {},
       {"Ogiltiga startkoordinater på post 0",
        "NAN (Not a number) upptäckt på trippmätaren på post 0",
        "Förväntad startpunkt på post 1 ej funnen."}},
      {"BadStartTime",
       {WithTime(Point(kStart, kLatA, 0, 0), Stamp(2025, 13, 1, 8, 0, 0)),
        Point(kEnd, kLatB, 600, 3000)},
       {},
       {"Ogiltig tidsstämpel upptäckt på post 0", "Förväntad startpunkt på post 1 ej funnen."}},
      {"StartBeforePreviousEnd",
       {Point(kStart, kLatA, 0, 0), Point(kEnd, kLatB, 600, 3000), Point(kStart, kLatB, 300, 3000),
        Point(kEnd, kLatC, 1200, 6000)},
       {{kLatA, 0, kLatB, 600, 3000}},
       {"Föregående post har senare tidsstämpel än post 2",
        "Förväntad startpunkt på post 3 ej funnen."}},
      {"StartBefore2007",
       {WithTime(Point(kStart, kLatA, 0, 0), Stamp(2006, 12, 31, 22, 0, 0)),
        WithTime(Point(kEnd, kLatB, 0, 3000), Stamp(2006, 12, 31, 23, 30, 0))},
       {},
       {"Föregående post har senare tidsstämpel än post 0",
        "Förväntad startpunkt på post 1 ej funnen."}},
      {"BadEndPointThenGoodEnd",
       {Point(kStart, kLatA, 0, 0),
        WithLatLon(WithTime(Point(kEnd, kLatB, 0, kNaN), Stamp(2025, 5, 32, 8, 0, 0)), 91.0f,
                   kLonA),
        Point(kEnd, kLatB, 600, 3000)},
       {{kLatA, 0, kLatB, 600, 3000}},
       {"ogiltiga slutkoordinater på post 1",
        "NAN (Not a number) upptäckt på trippmätaren på post 1", "Ogiltig tidsstämpel på post 1"}},
      {"InfiniteTripMeter",
       {Point(kStart, kLatA, 0, 0), Point(kEnd, kLatB, 300, kInf), Point(kEnd, kLatB, 600, 3000)},
       {{kLatA, 0, kLatB, 600, 3000}},
       {"NAN (Not a number) upptäckt på trippmätaren på post 1"}},
      {"StartAfterEnd",
       {Point(kStart, kLatA, 600, 0), Point(kEnd, kLatB, 0, 3000)},
       {},
       {"tidsstämpel på startpunkt ligger senare i tid än slutpunkt på post 1"}},
      {"AllEndChecksReported",
       {Point(kStart, kLatA, 600, 500), Point(kEnd, kLatD, 0, 400)},
       {},
       {"tidsstämpel på startpunkt ligger senare i tid än slutpunkt på post 1",
        "körsträckan är kortare än fågelvägen mellan start och slutpunkt på post 1",
        "Körsträckan är noll eller negativ på post 1"}},
      {"TwoTrips",
       {Point(kStart, kLatA, 0, 0, 0, 1), Point(kEnd, kLatB, 600, 3000),
        Point(kStart, kLatB, 900, 3000, 0, 2), Point(kEnd, kLatC, 1500, 6000)},
       {{kLatA, 0, kLatB, 600, 3000, 0, false, 1}, {kLatB, 900, kLatC, 1500, 3000, 0, false, 2}},
       {}},
  };
}

class ConversionTest : public JournalTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionTest, TripsAndStatusLines) {
  const ConversionCase& c = GetParam();
  const std::vector<LogBook> before = c.points;
  const int32_t trips = device_->LogBookToLogData(c.points, static_cast<int32_t>(c.points.size()));

  // The loop below indexes by the expected trips, so a wrong count must stop the test here.
  ASSERT_EQ(trips, static_cast<int32_t>(c.trips.size()));
  // LogData is sized by the points handed in, not by the trips found. The return value tells how
  // many entries at the front are trips.
  EXPECT_EQ(device_->LogData.size(), c.points.size());
  for (std::size_t k = 0; k < c.trips.size(); ++k) {
    SCOPED_TRACE("trip " + std::to_string(k));
    const ExpectedTrip& want = c.trips[k];
    const TripbookDataStruct& got = device_->LogData[k];
    // Coordinates are copied from the point unchanged, so exact comparison is right. The times are
    // computed as fractions of a day and get a few units of rounding.
    EXPECT_EQ(got.StartLat, want.start_lat);
    EXPECT_EQ(got.StartLon, kLonA);
    EXPECT_DOUBLE_EQ(got.StartTid, LocalAt(want.start_s));
    EXPECT_EQ(got.SlutLat, want.end_lat);
    EXPECT_EQ(got.SlutLon, kLonA);
    EXPECT_DOUBLE_EQ(got.SlutTid, LocalAt(want.end_s));
    EXPECT_EQ(got.Distance, want.distance);
    EXPECT_EQ(got.TravelType, want.travel_type);
    EXPECT_EQ(got.KnappPunkt, want.knapp_punkt);
    EXPECT_EQ(got.UserID, want.user);
  }
  EXPECT_EQ(status_.lines, c.lines);
  // The status list is opened and closed once per conversion, even for an empty journal, and a
  // depth of 0 shows that the calls balance.
  EXPECT_EQ(status_.begin_calls, 1);
  EXPECT_EQ(status_.end_calls, 1);
  EXPECT_EQ(status_.update_depth, 0);
}

// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Sequences, ConversionTest, ::testing::ValuesIn(Cases()),
                         [](const auto& param_info) { return param_info.param.name; });

TEST_F(JournalTest, ConversionLeavesTheCallersPointsAlone) {
  // A 1980 date is corrected while it is examined; the caller's copy keeps it.
  std::vector<LogBook> points = {WithTime(Point(kStart, kLatA, 0, 0), Stamp(1999, 1, 2, 8, 0, 0)),
                                 WithTime(Point(kEnd, kLatB, 0, 3000), Stamp(1999, 1, 2, 9, 0, 0))};
  // The start from 2006 in StartBefore2007 is refused, yet this pair from 1999 gives a trip,
  // because its dates are corrected on a copy before they are judged.
  ASSERT_EQ(device_->LogBookToLogData(points, 2), 1);
  EXPECT_TRUE(device_->AutoAdjustDateTime);
  // Year holds 99 for 1999; a corrected date written back to the caller would show up here.
  EXPECT_EQ(points[0].Time.Year, 99);
  EXPECT_EQ(points[1].Time.Year, 99);
}

TEST_F(JournalTest, ConversionNeverLooksPastThePointsHandedIn) {
  std::vector<LogBook> points = {Point(kStart, kLatA, 0, 0), Point(kEnd, kLatB, 600, 3000)};
  // The count is limited to the points that exist: 1000 becomes 2, and LogData gets two entries.
  EXPECT_EQ(device_->LogBookToLogData(points, 1000), 1);
  EXPECT_EQ(device_->LogData.size(), 2u);
  // A negative count is treated as none, and the result of the previous call is cleared instead of
  // being left behind.
  EXPECT_EQ(device_->LogBookToLogData(points, -5), 0);
  EXPECT_TRUE(device_->LogData.empty());
  EXPECT_TRUE(status_.lines.empty());
}

TEST_F(JournalTest, ConversionWithoutStatusListStillConverts) {
  // The first point is an end without a start, which would normally give a status line, so the
  // reporting path is run with no list to write to.
  device_->Status = nullptr;
  std::vector<LogBook> points = {Point(kEnd, kLatA, 0, 0), Point(kStart, kLatA, 0, 0),
                                 Point(kEnd, kLatB, 600, 3000)};
  EXPECT_EQ(device_->LogBookToLogData(points, 3), 1);
  EXPECT_TRUE(status_.lines.empty());
  EXPECT_EQ(status_.begin_calls, 0);
}

}  // namespace

namespace {

// Around the clock changes of 2025 (30 March and 26 October, 01:00 UTC) in a zone with summer
// time and in UTC. Order, start before end and the passage interval are judged on the moments
// the unit recorded; the trips keep local times.
struct ClockChangeCase {
  std::string name;
  // The value goes into TZ unchanged, so it must be a zone string that the C library understands.
  const char* zone;
  std::vector<LogBook> points;
  std::vector<std::pair<TDateTime, TDateTime>> trips;  // local start and end
  std::vector<std::string> lines;
};

LogBook PointAt(uint8_t rec, float lat, DATETIME time, float meter) {
  // The 0 seconds is a filler that WithTime replaces at once.
  return WithTime(Point(rec, lat, 0, meter), time);
}

TDateTime Local(int month, int day, int hour, int minute, int second = 0) {
  return platform::EncodeDateTime(2025, month, day, hour, minute, second);
}

// The repeated hour: a leg from 02:50 summer time to 02:10 winter time, and a trip that starts
// at 02:15 winter time after one that ended at 02:50 summer time.
std::vector<LogBook> AutumnPoints() {
  // In local time the second leg seems to end 40 minutes before it starts, but from 00:50 to 01:10
  // UTC it lasts 20 minutes. Judged by the local clock it would be refused as starting after its
  // end, and the next trip as starting before the previous one ended.
  return {PointAt(kStart, kLatA, Stamp(2025, 10, 26, 0, 30, 0), 0),
          PointAt(kPassage, kLatB, Stamp(2025, 10, 26, 0, 50, 0), 3000),
          PointAt(kEnd, kLatC, Stamp(2025, 10, 26, 1, 10, 0), 6000),
          PointAt(kStart, kLatC, Stamp(2025, 10, 26, 1, 15, 0), 6000),
          PointAt(kEnd, kLatD, Stamp(2025, 10, 26, 1, 30, 0), 9000)};
}

// The skipped hour: two passage points 7 s apart, one on each side of the change.
std::vector<LogBook> SpringPoints() {
  // Locally the two passage points read 01:59:55 and 03:00:02, more than an hour apart, so a local
  // comparison would miss the double and add a leg. The leg that follows starts at the first of
  // them.
  return {PointAt(kStart, kLatA, Stamp(2025, 3, 30, 0, 40, 0), 0),
          PointAt(kPassage, kLatB, Stamp(2025, 3, 30, 0, 59, 55), 3000),
          PointAt(kPassage, kLatB, Stamp(2025, 3, 30, 1, 0, 2), 3100),
          PointAt(kEnd, kLatC, Stamp(2025, 3, 30, 1, 20, 0), 6100)};
}

// Both zones use the same points and must give the same number of trips and the same lines; just
// the displayed times differ. The spring trip ends at 01:20 UTC, shown as 03:20 in summer time.
std::vector<ClockChangeCase> ClockChangeCases() {
  return {
      {"AutumnWithSummerTime",
       kTestTimeZone,
       AutumnPoints(),
       {{Local(10, 26, 2, 30), Local(10, 26, 2, 50)},
        {Local(10, 26, 2, 50), Local(10, 26, 2, 10)},
        {Local(10, 26, 2, 15), Local(10, 26, 2, 30)}},
       {}},
      {"AutumnInUtc",
       "UTC0",
       AutumnPoints(),
       {{Local(10, 26, 0, 30), Local(10, 26, 0, 50)},
        {Local(10, 26, 0, 50), Local(10, 26, 1, 10)},
        {Local(10, 26, 1, 15), Local(10, 26, 1, 30)}},
       {}},
      {"SpringWithSummerTime",
       kTestTimeZone,
       SpringPoints(),
       {{Local(3, 30, 1, 40), Local(3, 30, 1, 59, 55)},
        {Local(3, 30, 1, 59, 55), Local(3, 30, 3, 20)}},
       {"Dubbellagrad passagepunkt på post 2"}},
      {"SpringInUtc",
       "UTC0",
       SpringPoints(),
       {{Local(3, 30, 0, 40), Local(3, 30, 0, 59, 55)},
        {Local(3, 30, 0, 59, 55), Local(3, 30, 1, 20)}},
       {"Dubbellagrad passagepunkt på post 2"}},
  };
}

class ClockChangeTest : public JournalTest,
                        public ::testing::WithParamInterface<ClockChangeCase> {};

TEST_P(ClockChangeTest, JudgedOnInstantsShownInLocalTime) {
  const ClockChangeCase& c = GetParam();
  // TZ belongs to the whole process, and tzset makes the C library read it again. Both calls must
  // come before the conversion, or the times would be shown in the zone set earlier.
  setenv("TZ", c.zone, 1);
  tzset();
  const int32_t trips = device_->LogBookToLogData(c.points, static_cast<int32_t>(c.points.size()));
  // The status lines are printed when the count is wrong, since they tell which point was refused
  // and why.
  ASSERT_EQ(trips, static_cast<int32_t>(c.trips.size())) << ::testing::PrintToString(status_.lines);
  for (std::size_t k = 0; k < c.trips.size(); ++k) {
    SCOPED_TRACE("trip " + std::to_string(k));
    EXPECT_DOUBLE_EQ(device_->LogData[k].StartTid, c.trips[k].first);
    EXPECT_DOUBLE_EQ(device_->LogData[k].SlutTid, c.trips[k].second);
  }
  EXPECT_EQ(status_.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Zones, ClockChangeTest, ::testing::ValuesIn(ClockChangeCases()),
                         [](const auto& param_info) { return param_info.param.name; });

// Newfoundland moves its clocks at 02:00 local, which is half past a UTC hour.
TEST_F(JournalTest, ConversionFollowsAZoneTransitionInsideAnHour) {
  // The string means 3 h 30 min behind UTC, with summer time from the second Sunday in March, 9
  // March in 2025. The change at 02:00 standard time is 05:30 UTC.
  setenv("TZ", "NST3:30NDT,M3.2.0,M11.1.0", 1);
  tzset();
  // Both stamps lie in the same UTC hour but on different sides of the change: 05:10 becomes 01:40
  // at 3 h 30 min behind, and 05:50 becomes 03:20 at 2 h 30 min behind. An offset worked out once
  // per UTC hour would get one of them wrong.
  LogBook start = WithTime(Point(kStart, kLatA, 0, 0), Stamp(2025, 3, 9, 5, 10, 0));
  LogBook end = WithTime(Point(kEnd, kLatB, 0, 3000), Stamp(2025, 3, 9, 5, 50, 0));
  ASSERT_EQ(device_->LogBookToLogData({start, end}, 2), 1);
  EXPECT_DOUBLE_EQ(device_->LogData[0].StartTid, platform::EncodeDateTime(2025, 3, 9, 1, 40, 0));
  EXPECT_DOUBLE_EQ(device_->LogData[0].SlutTid, platform::EncodeDateTime(2025, 3, 9, 3, 20, 0));
}

}  // namespace
