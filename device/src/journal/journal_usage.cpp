// How full the unit's journal memory is, and when it will be full at the
// pace of the stored trips.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "device/base/record_bytes.h"
#include "device/pathvane_sivrek.h"
#include "journal/journal_points.h"
#include "journal/journal_time.h"

namespace {

// Both counts are unsigned, so a real percentage is 0 or more and -1 can't be mistaken for one.
constexpr float kNoPercentage = -1.0f;
constexpr int32_t kNoEstimate = -1;
// With fewer trips the percentage is still given, but the first point isn't read and no dates or
// days left are set.
constexpr int32_t kFewestTripsForDates = 3;
// A shorter span still gives the first and last dates; only TripbookDaysLeft stays at kNoEstimate.
constexpr double kShortestSpanDays = 3.0;
constexpr uint32_t kPathvaneLogUnit = 16;

// The four date-correction fields, put back whatever happens in between.
class DateFieldsKept {
 public:
  // GoodDateTimeAt writes these fields on the device while it judges a stamp; without the guard,
  // asking for the usage would overwrite what an earlier download left there.
  explicit DateFieldsKept(TPathvaneSivrek& d)
      : d_(d),
        bug_(d.Date7168Bug),
        adjusted_(d.AutoAdjustDateTime),
        bad_(d.BadDate),
        good_(d.GoodDate) {}
  ~DateFieldsKept() {
    d_.Date7168Bug = bug_;
    d_.AutoAdjustDateTime = adjusted_;
    d_.BadDate = bad_;
    d_.GoodDate = good_;
  }
  // A copy would put the old values back a second time, at the end of its own life.
  DateFieldsKept(const DateFieldsKept&) = delete;
  DateFieldsKept& operator=(const DateFieldsKept&) = delete;

 private:
  TPathvaneSivrek& d_;
  bool bug_;
  bool adjusted_;
  TDateTime bad_;
  TDateTime good_;
};

// A time stamp as GoodDateTime judges it: local time for the fields, and
// the UTC moment for order and span, since local time repeats an hour when
// summer time ends.
struct Moment {
  TDateTime local = 0;
  TDateTime utc = 0;
};

struct Usage {
  // Both counts are in points for a Sivrek and in trips for a Pathvane; only their ratio is used,
  // so they must share a unit.
  uint32_t used = 0;
  uint32_t capacity = 0;
  bool dated = false;  // both time stamps read and good
  Moment first;
  Moment last;
};

// A time stamp through GoodDateTime, on a copy of its bytes.
bool GoodMoment(TPathvaneSivrek& d, JournalTime& time, DATETIME stamp, Moment& moment) {
  return GoodDateTimeAt(d, time, stamp.Year, stamp.Month, stamp.Day, stamp.Hour, stamp.Minute,
                        stamp.Second, moment.local, &moment.utc);
}

bool GoodMoments(TPathvaneSivrek& d, DATETIME first, DATETIME last, Usage& usage) {
  // One JournalTime for both stamps, so they are judged against the same "now".
  JournalTime time;
  const bool first_good = GoodMoment(d, time, first, usage.first);
  return GoodMoment(d, time, last, usage.last) && first_good;
}

bool SivrekUsage(TPathvaneSivrek& d, Usage& usage) {
  // A failure here means the fullness is unknown. Once the capacity is known to be above 0, later
  // failures return true and leave `dated` false, so the percentage survives an unreadable first
  // point.
  if (!d.LoadSivrekEE(true) || !d.LoadSivrekFlashMap(0, {})) return false;
  const MapDataStruct& area = d.SivrekFlashRecord.Log;
  usage.used = d.SivrekEE.TripbookCount;
  usage.capacity = area.Records;
  if (usage.capacity == 0) return false;
  // Two points count as one trip, rounded down: 7 points give 3 trips, just enough for dates.
  d.TripbookTrips = static_cast<int32_t>(usage.used / 2);
  if (d.TripbookTrips < kFewestTripsForDates) return true;

  // The first point, when it lies inside the area.
  const bool long_points = HasLongJournalPoints(d.Sivrek_Type);
  const uint32_t size = long_points ? sizeof(LogBook) : sizeof(TripbookData);
  // Stop is the last byte inside the area, hence the - 1. The sum is made in 64 bits so that a
  // Start near the top of the range can't wrap and pass.
  if (uint64_t{area.Start} + size - 1 > area.Stop) return true;
  std::array<uint8_t, sizeof(LogBook)> bytes{};
  if (!d.ReadFlash(area.Start, size, bytes.data())) return true;
  DATETIME first{};
  if (long_points) {
    LogBook point{};
    std::memcpy(RecordBytes(point).data(), bytes.data(), sizeof(LogBook));
    first = point.Time;
  } else {
    TripbookData point{};
    std::memcpy(RecordBytes(point).data(), bytes.data(), sizeof(TripbookData));
    first = ShortPointToLogBook(point).Time;
  }
  const EEPROM_data& ee = d.SivrekEE;
  // The end of the span is the unit's last recorded time from the EEPROM, not the time of the last
  // stored point.
  const DATETIME last{ee.Year, ee.Month, ee.Day, ee.Hour, ee.Minute, ee.Second};
  usage.dated = GoodMoments(d, first, last, usage);
  return true;
}

bool PathvaneUsage(TPathvaneSivrek& d, Usage& usage) {
  if (!d.LoadPathvaneEE()) return false;
  const PATHVANEEE_STRUCT& ee = d.PathvaneEE;
  usage.used = ee.NumLog;
  usage.capacity = ee.MaxLog;
  // TripbookUsage divides by the capacity, so 0 must not get through.
  if (usage.capacity == 0) return false;
  d.TripbookTrips = static_cast<int32_t>(usage.used);
  if (d.TripbookTrips < kFewestTripsForDates) return true;

  const uint32_t address = uint32_t{ee.StartLog} * kPathvaneLogUnit;
  // A flash size of 0 turns this check off, as in the download.
  if (d.flashsize != 0 && uint64_t{address} + sizeof(LOGPOS) > d.flashsize) return true;
  LOGPOS trip{};
  if (!d.ReadFlash(address, sizeof(LOGPOS), RecordBytes(trip).data())) return true;
  const DATETIME first{trip.StartYear, trip.StartMonth,  trip.StartDay,
                       trip.StartHour, trip.StartMinute, 0};
  const DATETIME last{ee.LastYear, ee.LastMonth, ee.LastDay, ee.LastHour, ee.LastMinute, 0};
  usage.dated = GoodMoments(d, first, last, usage);
  return true;
}

}  // namespace

float TPathvaneSivrek::TripbookUsage() {
  TripbookFirstTrip = 0;
  TripbookLastTrip = 0;
  TripbookTrips = 0;
  TripbookDaysLeft = kNoEstimate;
  if (!IsTripbook) return kNoPercentage;
  const DateFieldsKept kept(*this);

  Usage usage;
  // A journal area without room for one point gives no percentage.
  const bool known =
      IsSivrek ? SivrekUsage(*this, usage) : IsPathvane && PathvaneUsage(*this, usage);
  if (!known) {
    TripbookTrips = 0;
    return kNoPercentage;
  }
  // Not capped: a count above the capacity gives more than 100.
  const auto percentage = static_cast<float>(static_cast<double>(usage.used) /
                                             static_cast<double>(usage.capacity) * 100.0);
  if (usage.dated && usage.first.local != 0 && usage.last.utc > usage.first.utc) {
    TripbookFirstTrip = usage.first.local;
    TripbookLastTrip = usage.last.local;
    const double span = usage.last.utc - usage.first.utc;
    // `used` below `capacity` also keeps the unsigned subtraction below from wrapping.
    if (span >= kShortestSpanDays && usage.used > 0 && usage.used < usage.capacity) {
      // The pace so far carried on: 200 of 1000 used in 30 days leaves 800 * 30 / 200 = 120 days.
      const double left = std::trunc(static_cast<double>(usage.capacity - usage.used) * span /
                                     static_cast<double>(usage.used));
      // Limited before the cast, since converting a double beyond the int32_t range is undefined.
      TripbookDaysLeft = left > std::numeric_limits<int32_t>::max()
                             ? std::numeric_limits<int32_t>::max()
                             : static_cast<int32_t>(left);
    }
  }
  return percentage;
}
