// Converts generated Sivrek journals of 1 000 000 points into trips and
// compares each with a plain pass that copies the same points into trip
// records, in the same run. Two shapes side by side:
//  - quick: legs whose trip meter is well above any straight line between
//    their ends, nearly all on days without a clock change, so the
//    conversion settles the straight-line check without trigonometry and
//    converts time stamps with one zone offset per day;
//  - full: legs driven mostly east-west with a trip meter close to the
//    straight line, which needs the haversine distance, all on days with a
//    clock change, where every time stamp is converted on its own.
//   journal_bench [--points N] [--runs N]
// Prints per shape the best time of each over the runs, points per second
// and the ratio of the best times. The copy takes a few milliseconds, so a
// single preemption spoils one run's ratio; the best times are the steadier
// comparison.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "device/journal/journal_geometry.h"
#include "device/journal/journal_records.h"
#include "device/pathvane_sivrek.h"
#include "platform/clock.h"
#include "platform/datetime.h"

namespace {

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

DATETIME StampOf(TDateTime utc) {
  platform::DateParts d;
  platform::TimeParts t;
  platform::DecodeDateTime(utc, d, t);
  return DATETIME{static_cast<uint8_t>(d.year % 100), static_cast<uint8_t>(d.month),
                  static_cast<uint8_t>(d.day),        static_cast<uint8_t>(t.hour),
                  static_cast<uint8_t>(t.minute),     static_cast<uint8_t>(t.second)};
}

constexpr int64_t kSecondsPerDay = 86'400;

// A moment some whole seconds after another.
TDateTime SecondsAfter(TDateTime from, int64_t seconds) {
  return from + static_cast<double>(seconds) / static_cast<double>(kSecondsPerDay);
}

// Rec of each place in a trip: start, passage, button, passage, end. A
// passage point never follows a passage leg, so no point is taken for a
// doubled passage point however close in time the points are.
uint8_t RecAt(std::size_t place) {
  return place == 0 ? 0 : place == 4 ? 1 : (place == 2 ? 3 : 2);
}

// Local minus UTC, in seconds, at a UTC moment.
int64_t OffsetSecondsAt(TDateTime utc) {
  return std::llround((platform::UtcToLocal(utc) - utc) * static_cast<double>(kSecondsPerDay));
}

TDateTime UtcDayStart(int64_t day) {
  return static_cast<TDateTime>(day);
}

// A UTC day whose two ends lie at different offsets from local time.
bool HasClockChange(int64_t day) {
  return OffsetSecondsAt(UtcDayStart(day)) !=
         OffsetSecondsAt(SecondsAfter(UtcDayStart(day), kSecondsPerDay - 1));
}

// Trips of one start, three passage or button points and one end, driven
// around western Sweden, one point every few minutes from January 2015 on.
std::vector<LogBook> MakeQuickJournal(std::size_t count) {
  std::mt19937 random(20261214);
  std::uniform_real_distribution<float> step(-0.01f, 0.01f);
  std::vector<LogBook> points(count);
  TDateTime time = platform::EncodeDate(2015, 1, 1);
  float lat = 57.7f;
  float lon = 11.97f;
  float meter = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t place = k % 5;
    LogBook& p = points[k];
    const float dlat = step(random);
    const float dlon = step(random);
    lat = std::clamp(lat + dlat, 56.0f, 60.0f);
    lon = std::clamp(lon + dlon, 11.0f, 15.0f);
    if (place != 0) meter += 2500.0f + 1000.0f * (dlat < 0 ? -dlat : dlat) * 100.0f;
    time += (place == 0 ? 120.0 : 300.0) / 86400.0;
    p.Pos.lat = lat;
    p.Pos.lon = lon;
    p.Time = StampOf(time);
    p.Distance = meter;
    p.Rec = RecAt(place);
    p.Reason = 0;
    p.Driver = 1;
    p.TravelType = 2;
  }
  return points;
}

// Stretches of UTC time on the days with a clock change within the last
// 7000 days (so no date needs the week-rollover correction). On a day the
// clock goes back, the hour either side of the change is left out: local
// times there repeat, and the trips stay clear of how such times compare.
struct Stretch {
  TDateTime utc_start;
  int64_t seconds;
};

std::vector<Stretch> ClockChangeStretches() {
  const int64_t today = platform::DayNumber(platform::CurrentClock().NowUtc());
  std::vector<Stretch> stretches;
  for (int64_t day = today - 7000; day < today - 1; ++day) {
    if (!HasClockChange(day)) continue;
    const TDateTime start = UtcDayStart(day);
    const int64_t before = OffsetSecondsAt(start);
    const int64_t after = OffsetSecondsAt(SecondsAfter(start, kSecondsPerDay - 1));
    // The first second of the day at the new offset lies in (low, high].
    int64_t low = 0;
    int64_t high = kSecondsPerDay - 1;
    while (high - low > 1) {
      const int64_t mid = (low + high) / 2;
      if (OffsetSecondsAt(SecondsAfter(start, mid)) == after) {
        high = mid;
      } else {
        low = mid;
      }
    }
    const int64_t change = high;
    const int64_t back = before - after;
    if (back <= 0) {
      stretches.push_back({start, kSecondsPerDay});
      continue;
    }
    const int64_t gap_from = std::max<int64_t>(0, change - back);
    const int64_t gap_to = std::min(kSecondsPerDay, change + back);
    if (gap_from > 0) stretches.push_back({start, gap_from});
    if (gap_to < kSecondsPerDay) {
      stretches.push_back({SecondsAfter(start, gap_to), kSecondsPerDay - gap_to});
    }
  }
  return stretches;
}

// The same trip pattern spread evenly over the clock-change stretches (a
// few seconds apart for a million points). Every leg runs 0.03 to 0.05
// degrees east or west and a little north or south, so the sum of its
// coordinate differences is about twice its length; its trip meter counts
// from the trip's start and shows 1.15 times the straight line plus 20 m.
std::vector<LogBook> MakeFullJournal(std::size_t count) {
  const std::vector<Stretch> stretches = ClockChangeStretches();
  int64_t total_seconds = 0;
  for (const Stretch& s : stretches) total_seconds += s.seconds;
  if (total_seconds == 0) return {};
  std::mt19937 random(20261215);
  std::uniform_real_distribution<float> east_west(0.03f, 0.05f);
  std::uniform_real_distribution<float> north_south(-0.005f, 0.005f);
  std::vector<LogBook> points(count);
  float lat = 57.7f;
  float lon = 11.5f;
  float direction = 1.0f;
  float meter = 0;
  std::size_t stretch = 0;
  int64_t stretch_begin = 0;  // seconds of all earlier stretches
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t place = k % 5;
    const int64_t at = static_cast<int64_t>(
        static_cast<double>(k) * static_cast<double>(total_seconds) / static_cast<double>(count));
    while (at >= stretch_begin + stretches[stretch].seconds) {
      stretch_begin += stretches[stretch].seconds;
      ++stretch;
    }
    const TDateTime time = SecondsAfter(stretches[stretch].utc_start, at - stretch_begin);
    const float from_lat = lat;
    const float from_lon = lon;
    if (place == 0) {
      meter = 0;
    } else {
      if (lon > 15.0f) direction = -1.0f;
      if (lon < 11.5f) direction = 1.0f;
      lon += direction * east_west(random);
      lat = std::clamp(lat + north_south(random), 56.5f, 59.5f);
      meter += 1.15f * CalcDistance(from_lat, from_lon, lat, lon) + 20.0f;
    }
    LogBook& p = points[k];
    p.Pos.lat = lat;
    p.Pos.lon = lon;
    p.Time = StampOf(time);
    p.Distance = meter;
    p.Rec = RecAt(place);
    p.Reason = 0;
    p.Driver = 1;
    p.TravelType = 2;
  }
  return points;
}

// What the generated points ask of the conversion: how many legs (each
// point after a start closes one) can be told to be no longer than their
// trip meter from the sum of their coordinate differences alone, as the
// conversion first tries, and how many time stamps fall on a day with a
// clock change.
struct Demands {
  std::size_t legs = 0;
  std::size_t legs_settled_quickly = 0;
  std::size_t points_on_clock_change_days = 0;
};

Demands DemandsOf(const std::vector<LogBook>& points) {
  constexpr double kMetresPerDegreeBound = 6372797.5 * 3.14159265358979323846 / 180.0 * 1.01;
  Demands d;
  std::map<int64_t, bool> clock_change;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const LogBook& p = points[k];
    TDateTime utc = 0;
    const DATETIME& t = p.Time;
    const int year = t.Year < 80 ? 2000 + t.Year : 1900 + t.Year;
    if (platform::TryEncodeDate(year, t.Month, t.Day, utc)) {
      const int64_t day = static_cast<int64_t>(std::floor(utc));
      auto [it, added] = clock_change.try_emplace(day, false);
      if (added) it->second = HasClockChange(day);
      if (it->second) ++d.points_on_clock_change_days;
    }
    if (p.Rec == 0 || k == 0) continue;
    const LogBook& from = points[k - 1];
    ++d.legs;
    const double degrees =
        std::fabs(static_cast<double>(from.Pos.lat) - static_cast<double>(p.Pos.lat)) +
        std::fabs(static_cast<double>(from.Pos.lon) - static_cast<double>(p.Pos.lon));
    const double limit =
        static_cast<double>(p.Distance) - static_cast<double>(from.Distance) + 1000.0;
    if (degrees * kMetresPerDegreeBound + 1.0 < limit) ++d.legs_settled_quickly;
  }
  return d;
}

// The reference: one pass that moves every point's fields into a trip record.
std::size_t CopyPoints(const std::vector<LogBook>& points, std::vector<TripbookDataStruct>& out) {
  out.resize(points.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    const LogBook& p = points[k];
    TripbookDataStruct& t = out[k];
    t.StartLat = p.Pos.lat;
    t.StartLon = p.Pos.lon;
    t.StartTid = p.Time.Year * 366.0 + p.Time.Month * 31.0 + p.Time.Day +
                 (p.Time.Hour * 3600 + p.Time.Minute * 60 + p.Time.Second) / 86400.0;
    t.Distance = p.Distance;
    t.TravelType = p.TravelType;
    t.UserID = p.Driver;
  }
  return out.size();
}

struct ShapeResult {
  double best_copy = 1e30;
  double best_convert = 1e30;
  int32_t trips = 0;
};

void RunOnce(const std::vector<LogBook>& points, TPathvaneSivrek& device,
             std::vector<TripbookDataStruct>& copied, ShapeResult& result) {
  auto start = std::chrono::steady_clock::now();
  CopyPoints(points, copied);
  const double copy = SecondsSince(start);

  start = std::chrono::steady_clock::now();
  result.trips = device.LogBookToLogData(points, static_cast<int32_t>(points.size()));
  const double convert = SecondsSince(start);

  result.best_copy = std::min(result.best_copy, copy);
  result.best_convert = std::min(result.best_convert, convert);
}

void Report(const char* name, const std::vector<LogBook>& points, const ShapeResult& r) {
  const Demands d = DemandsOf(points);
  const auto n = static_cast<double>(points.size());
  std::printf("%s: %zu points, trips and legs accepted: %d\n", name, points.size(), r.trips);
  std::printf("  legs settled without the distance formula: %zu of %zu\n", d.legs_settled_quickly,
              d.legs);
  std::printf("  points on days with a clock change: %zu\n", d.points_on_clock_change_days);
  std::printf("  copy:       %.4f s, %.0f points/s\n", r.best_copy, n / r.best_copy);
  std::printf("  conversion: %.4f s, %.0f points/s\n", r.best_convert, n / r.best_convert);
  std::printf("  ratio conversion/copy: %.1fx\n", r.best_convert / r.best_copy);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 1'000'000;
  int runs = 5;
  for (int a = 1; a + 1 < argc; a += 2) {
    const std::string flag = argv[a];
    if (flag == "--points") count = std::strtoul(argv[a + 1], nullptr, 10);
    if (flag == "--runs") runs = std::atoi(argv[a + 1]);
  }
  if (count == 0 || runs < 1) {
    std::fprintf(stderr, "journal_bench [--points N] [--runs N], both at least 1\n");
    return 1;
  }
  setenv("TZ", "Europe/Stockholm", 1);
  tzset();

  const std::vector<LogBook> quick_points = MakeQuickJournal(count);
  const std::vector<LogBook> full_points = MakeFullJournal(count);
  if (full_points.empty()) {
    std::fprintf(stderr, "no clock change in the local time zone to build the full shape on\n");
    return 1;
  }
  TPathvaneSivrek device;
  std::vector<TripbookDataStruct> copied;
  ShapeResult quick;
  ShapeResult full;
  for (int r = 0; r < runs; ++r) {
    // Alternating the order spreads any drift of the shared machine over both.
    if (r % 2 == 0) {
      RunOnce(quick_points, device, copied, quick);
      RunOnce(full_points, device, copied, full);
    } else {
      RunOnce(full_points, device, copied, full);
      RunOnce(quick_points, device, copied, quick);
    }
  }
  std::printf("best of %d runs each\n", runs);
  Report("quick (shortcuts taken)", quick_points, quick);
  Report("full (distance formula, per-point local time)", full_points, full);
  std::printf("conversion full/quick: %.1fx\n", full.best_convert / quick.best_convert);
  return quick.trips > 0 && full.trips > 0 ? 0 : 1;
}
