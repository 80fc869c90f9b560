// Pathvane trips (one record per trip) checked into LogData.
#include <cmath>

#include "device/journal/journal_geometry.h"
#include "device/pathvane_sivrek.h"
#include "journal/journal_texts.h"
#include "journal/journal_time.h"

namespace {

namespace texts = journal_texts;

constexpr double kStraightLineAllowance = 1000.0;  // metres
// A trip meter at most this share of the straight line is wrong; above it
// the meter is taken to have missed part of the trip.
constexpr double kLowestPlausibleShare = 0.3;
constexpr double kStraightLineToRoad = 1.3;

}  // namespace

int32_t TPathvaneSivrek::PathvaneTripsToLogData(std::vector<LOGPOS>& trips) {
  LogData.resize(trips.size());
  JournalTime time;
  // Order is judged on the instants the unit recorded (UTC): local times
  // repeat an hour when summer time ends. LogData keeps local times and
  // these instants.
  TDateTime prev_end = platform::LocalToUtc(platform::EncodeDate(2006, 1, 1));
  int32_t n = 0;
  auto report = [this](std::string_view text, int32_t record) {
    AddStatus(texts::WithRecordNumber(text, record));
  };

  for (std::size_t k = 0; k < trips.size(); ++k) {
    LOGPOS& trip = trips[k];
    const auto record = static_cast<int32_t>(k);
    bool failed = false;
    if (!GoodLatLon(trip.StartLat, trip.StartLon)) {
      report(texts::kTripBadStartPosition, record);
      failed = true;
    }
    if (!GoodLatLon(trip.StopLat, trip.StopLon)) {
      report(texts::kTripBadStopPosition, record);
      failed = true;
    }
    uint8_t start_second = 0;
    TDateTime start = 0;
    TDateTime start_instant = 0;
    if (!GoodDateTimeAt(*this, time, trip.StartYear, trip.StartMonth, trip.StartDay, trip.StartHour,
                        trip.StartMinute, start_second, start, &start_instant)) {
      report(texts::kTripBadStartTime, record);
      failed = true;
    }
    uint8_t stop_second = 0;
    TDateTime stop = 0;
    TDateTime stop_instant = 0;
    if (!GoodDateTimeAt(*this, time, trip.StopYear, trip.StopMonth, trip.StopDay, trip.StopHour,
                        trip.StopMinute, stop_second, stop, &stop_instant)) {
      report(texts::kTripBadStopTime, record);
      failed = true;
    }
    float distance = trip.Distance;
    // An infinite meter is refused like NaN; it would pass every later check.
    if (!std::isfinite(distance)) {
      report(texts::kTripDistanceNaN, record);
      failed = true;
    }
    if (failed) continue;

    if (start_instant > stop_instant) {
      report(texts::kTripStartAfterStop, record);
      failed = true;
    }
    if (start_instant < prev_end) {
      report(texts::kTripStartBeforePrevious, record);
      failed = true;
    }
    const float crow = CalcDistance(trip.StartLat, trip.StartLon, trip.StopLat, trip.StopLon);
    if (static_cast<double>(crow) > static_cast<double>(distance) + kStraightLineAllowance) {
      if (static_cast<double>(distance) / static_cast<double>(crow) <= kLowestPlausibleShare) {
        report(texts::kTripStraightLineLonger, record);
        failed = true;
      } else {
        distance = static_cast<float>(static_cast<double>(crow) * kStraightLineToRoad);
        trip.Distance = distance;
      }
    }
    if (distance <= 0.0f) {
      report(texts::kTripDistanceNotPositive, record);
      failed = true;
    }
    if (failed) continue;

    TripbookDataStruct& out = LogData[static_cast<std::size_t>(n)];
    out.StartLat = trip.StartLat;
    out.StartLon = trip.StartLon;
    out.StartTid = start;
    out.SlutLat = trip.StopLat;
    out.SlutLon = trip.StopLon;
    out.SlutTid = stop;
    out.StartUtc = start_instant;
    out.SlutUtc = stop_instant;
    out.Distance = distance;
    out.TravelType = 0;
    out.KnappPunkt = false;
    out.UserID = 0;
    prev_end = stop_instant;
    ++n;
  }
  return n;
}
