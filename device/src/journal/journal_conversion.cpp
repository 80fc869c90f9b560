// Sivrek journal points into checked trips and legs. Every rejected point is
// reported with its record number; no check stops the conversion.
#include <cmath>

#include "device/journal/journal_geometry.h"
#include "device/pathvane_sivrek.h"
#include "journal/journal_texts.h"
#include "journal/journal_time.h"

namespace {

namespace texts = journal_texts;

constexpr uint8_t kRecStart = 0;
constexpr uint8_t kRecPassage = 2;
constexpr uint8_t kRecButton = 3;
constexpr uint8_t kReasonBackupEnd = 5;
constexpr uint8_t kTravelTypePassageLeg = 255;

// A passage point closer than this to the leg's start, in time or distance,
// was stored twice.
constexpr int64_t kDoubledPassageMs = 10'000;
constexpr float kDoubledPassageMetres = 50.0f;
// Allowance of the straight line over the trip meter (GPS jitter), metres.
constexpr double kStraightLineAllowance = 1000.0;

enum class LegState { kOpen, kPassageLeg, kButtonLeg, kClosed };

// Trip meter readings that cannot be used as a length. Infinite readings are
// refused with NaN: an infinite meter would otherwise make an infinite trip
// pass every check.
bool UnusableTripMeter(float metres) {
  return !std::isfinite(metres);
}

// No straight line between two points is longer than the way along the
// meridian and then along the parallel, R x (|dlat| + |dlon|) in radians.
// With a wide margin for the rounding of CalcDistance, a trip meter above
// that bound passes the straight-line check without any trigonometry; the
// result is the same as comparing CalcDistance itself.
bool StraightLineSurelyWithin(const TripbookDataStruct& leg, double limit) {
  constexpr double kEarthRadius = 6372797.5;
  constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
  constexpr double kRoundingMargin = 1.01;
  const double degrees =
      std::fabs(static_cast<double>(leg.StartLat) - static_cast<double>(leg.SlutLat)) +
      std::fabs(static_cast<double>(leg.StartLon) - static_cast<double>(leg.SlutLon));
  return kEarthRadius * kRadiansPerDegree * degrees * kRoundingMargin + 1.0 < limit;
}

int64_t MsBetween(TDateTime from, TDateTime to) {
  return std::llround((to - from) * 86'400'000.0);
}

}  // namespace

int32_t TPathvaneSivrek::LogBookToLogData(const std::vector<LogBook>& points, int32_t logmax) {
  // Never look past the points handed in.
  if (logmax < 0) logmax = 0;
  if (static_cast<std::size_t>(logmax) > points.size())
    logmax = static_cast<int32_t>(points.size());
  LogData.resize(static_cast<std::size_t>(logmax));

  JournalTime time;
  // Order and durations are judged on the instants the unit recorded (UTC):
  // local times repeat an hour when summer time ends. LogData keeps local
  // times and these instants.
  TDateTime prev_end = platform::LocalToUtc(platform::EncodeDate(2007, 1, 1));
  StatusBeginUpdate();
  auto report = [this](std::string_view text, int32_t record) {
    AddStatus(texts::WithRecordNumber(text, record));
  };
  auto good_time = [&](LogBook& point, TDateTime& local, TDateTime& instant) {
    DATETIME& t = point.Time;
    return GoodDateTimeAt(*this, time, t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, local,
                          &instant);
  };

  int32_t pos = 0;
  int32_t i = 0;
  while (pos < logmax) {
    while (pos < logmax && points[static_cast<std::size_t>(pos)].Rec != kRecStart) {
      report(texts::kStartExpected, pos);
      ++pos;
    }
    if (pos >= logmax) break;

    // Each point is examined in a copy: correcting its date must not change
    // the caller's points.
    LogBook start = points[static_cast<std::size_t>(pos)];
    TripbookDataStruct& trip = LogData[static_cast<std::size_t>(i)];
    bool failed = false;
    TDateTime leg_start = 0;  // instant of the open leg's start
    if (!GoodLatLon(start.Pos.lat, start.Pos.lon)) {
      report(texts::kBadStartPosition, pos);
      failed = true;
    }
    if (UnusableTripMeter(start.Distance)) {
      report(texts::kTripMeterNaN, pos);
      failed = true;
    }
    if (!good_time(start, trip.StartTid, leg_start)) {
      report(texts::kBadStartTime, pos);
      failed = true;
    } else if (leg_start < prev_end) {
      report(texts::kStartBeforePreviousEnd, pos);
      failed = true;
    }
    if (failed) {
      ++pos;
      continue;
    }

    trip.StartUtc = leg_start;
    trip.StartLat = start.Pos.lat;
    trip.StartLon = start.Pos.lon;
    trip.TravelType = start.TravelType;
    trip.UserID = start.Driver;
    trip.KnappPunkt = false;
    float base = start.Distance;
    LegState state = LegState::kOpen;

    for (++pos; pos < logmax && points[static_cast<std::size_t>(pos)].Rec != kRecStart; ++pos) {
      LogBook point = points[static_cast<std::size_t>(pos)];
      TripbookDataStruct& leg = LogData[static_cast<std::size_t>(i)];
      failed = false;
      TDateTime leg_end = 0;
      if (!GoodLatLon(point.Pos.lat, point.Pos.lon)) {
        report(texts::kBadEndPosition, pos);
        failed = true;
      }
      if (UnusableTripMeter(point.Distance)) {
        report(texts::kTripMeterNaN, pos);
        failed = true;
      }
      if (!good_time(point, leg.SlutTid, leg_end)) {
        report(texts::kBadEndTime, pos);
        failed = true;
      }
      if (state == LegState::kClosed) {
        report(texts::kExtraEnd, pos);
        failed = true;
      }
      if (failed) continue;

      leg.SlutLat = point.Pos.lat;
      leg.SlutLon = point.Pos.lon;
      leg.Distance = point.Distance - base;
      if (UnusableTripMeter(leg.Distance)) {
        // Finite readings whose difference overflows.
        report(texts::kTripMeterNaN, pos);
        continue;
      }
      if (leg_start > leg_end) {
        report(texts::kStartAfterEnd, pos);
        failed = true;
      }
      const double limit = static_cast<double>(leg.Distance) + kStraightLineAllowance;
      if (!StraightLineSurelyWithin(leg, limit) &&
          static_cast<double>(CalcDistance(leg.StartLat, leg.StartLon, leg.SlutLat, leg.SlutLon)) >
              limit) {
        report(texts::kShorterThanStraightLine, pos);
        failed = true;
      }
      if (leg.Distance <= 0.0f) {
        report(texts::kDistanceNotPositive, pos);
        failed = true;
      }
      if (!failed && state == LegState::kPassageLeg && point.Rec == kRecPassage &&
          (MsBetween(leg_start, leg_end) < kDoubledPassageMs ||
           leg.Distance < kDoubledPassageMetres)) {
        report(texts::kDoubledPassagePoint, pos);
        base = point.Distance;
        failed = true;
      }
      if (failed) continue;

      leg.SlutUtc = leg_end;
      prev_end = leg_end;
      ++i;
      state = LegState::kClosed;
      if (point.Reason == kReasonBackupEnd) report(texts::kBackupEndPoint, pos);

      if (point.Rec == kRecButton || point.Rec == kRecPassage) {
        TripbookDataStruct& next = LogData[static_cast<std::size_t>(i)];
        if (point.Rec == kRecButton) {
          state = LegState::kButtonLeg;
          next.TravelType = point.TravelType;
          next.KnappPunkt = true;
        } else {
          state = LegState::kPassageLeg;
          next.TravelType = kTravelTypePassageLeg;
          next.KnappPunkt = false;
        }
        next.StartLat = point.Pos.lat;
        next.StartLon = point.Pos.lon;
        next.StartTid = leg.SlutTid;
        next.StartUtc = leg.SlutUtc;
        leg_start = leg_end;
        next.UserID = leg.UserID;
        base = point.Distance;
      }
    }
  }
  StatusEndUpdate();
  return i;
}
