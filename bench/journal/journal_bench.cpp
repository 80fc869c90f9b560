// Converts a generated Sivrek journal of 1 000 000 points into trips and
// compares it with a plain pass that copies the same points into trip
// records, in the same run.
//   journal_bench [--points N] [--runs N]
// Prints the best time of each over the runs, points per second and the
// ratio conversion / copy.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "device/journal/journal_records.h"
#include "device/pathvane_sivrek.h"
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

// Trips of one start, three passage or button points and one end, driven
// around western Sweden, one point every few minutes from January 2015 on.
std::vector<LogBook> MakeJournal(std::size_t count) {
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
    p.Rec = place == 0 ? 0 : place == 4 ? 1 : (place == 2 ? 3 : 2);
    p.Reason = 0;
    p.Driver = 1;
    p.TravelType = 2;
  }
  return points;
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

}  // namespace

int main(int argc, char** argv) {
  std::size_t count = 1'000'000;
  int runs = 5;
  for (int a = 1; a + 1 < argc; a += 2) {
    const std::string flag = argv[a];
    if (flag == "--points") count = std::strtoul(argv[a + 1], nullptr, 10);
    if (flag == "--runs") runs = std::atoi(argv[a + 1]);
  }
  setenv("TZ", "Europe/Stockholm", 1);
  tzset();

  const std::vector<LogBook> points = MakeJournal(count);
  TPathvaneSivrek device;
  std::vector<TripbookDataStruct> copied;
  double best_copy = 1e30;
  double best_convert = 1e30;
  int32_t trips = 0;
  std::size_t copies = 0;
  for (int r = 0; r < runs; ++r) {
    auto start = std::chrono::steady_clock::now();
    copies += CopyPoints(points, copied);
    best_copy = std::min(best_copy, SecondsSince(start));

    start = std::chrono::steady_clock::now();
    trips = device.LogBookToLogData(points, static_cast<int32_t>(points.size()));
    best_convert = std::min(best_convert, SecondsSince(start));
  }
  const auto n = static_cast<double>(count);
  std::printf("points: %zu, trips and legs accepted: %d (copied %zu)\n", count, trips,
              copies / static_cast<std::size_t>(runs));
  std::printf("copy:       %.4f s, %.0f points/s\n", best_copy, n / best_copy);
  std::printf("conversion: %.4f s, %.0f points/s\n", best_convert, n / best_convert);
  std::printf("ratio conversion/copy: %.1fx\n", best_convert / best_copy);
  return trips > 0 ? 0 : 1;
}
