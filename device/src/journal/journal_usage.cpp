// How full the unit's journal memory is, and when it will be full at the
// pace of the stored trips.
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "device/base/record_bytes.h"
#include "device/pathvane_sivrek.h"
#include "journal/journal_points.h"

namespace {

constexpr float kNoPercentage = -1.0f;
constexpr int32_t kNoEstimate = -1;
constexpr int32_t kFewestTripsForDates = 3;
constexpr double kShortestSpanDays = 3.0;
constexpr uint32_t kPathvaneLogUnit = 16;

// The four date-correction fields, put back whatever happens in between.
class DateFieldsKept {
 public:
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
  // A copy would write the saved values back a second time, at the end of its own life.
  DateFieldsKept(const DateFieldsKept&) = delete;
  DateFieldsKept& operator=(const DateFieldsKept&) = delete;

 private:
  TPathvaneSivrek& d_;
  bool bug_;
  bool adjusted_;
  TDateTime bad_;
  TDateTime good_;
};

// The unit of used and capacity depends on the device: journal points for a Sivrek, whole trips
// for a Pathvane. Only their ratio is compared across both.
struct Usage {
  uint32_t used = 0;
  uint32_t capacity = 0;
  bool dated = false;  // both time stamps read and good
  TDateTime first = 0;
  TDateTime last = 0;
};

// A time stamp through GoodDateTime, on a copy of its bytes.
bool LocalTime(TPathvaneSivrek& d, DATETIME stamp, TDateTime& local) {
  return d.GoodDateTime(stamp.Year, stamp.Month, stamp.Day, stamp.Hour, stamp.Minute, stamp.Second,
                        local);
}

// False means that no percentage can be given. True with dated still false means that the fill
// level is known but the dates are not, which is how every early return after the capacity check
// ends.
bool SivrekUsage(TPathvaneSivrek& d, Usage& usage) {
  if (!d.LoadSivrekEE(true) || !d.LoadSivrekFlashMap(0, {})) return false;
  const MapDataStruct& area = d.SivrekFlashRecord.Log;
  usage.used = d.SivrekEE.TripbookCount;
  usage.capacity = area.Records;
  if (usage.capacity == 0) return false;
  // Two points make one trip, so 7 points count as 3 trips.
  d.TripbookTrips = static_cast<int32_t>(usage.used / 2);
  if (d.TripbookTrips < kFewestTripsForDates) return true;

  // The first point, when it lies inside the area.
  const bool long_points = HasLongJournalPoints(d.Sivrek_Type);
  const uint32_t size = long_points ? sizeof(LogBook) : sizeof(TripbookData);
  // Stop is the last byte of the area, not the one after it: a 19-byte point at Start 100 needs
  // Stop to be at least 118. The 64-bit sum cannot wrap.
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
  const DATETIME last{ee.Year, ee.Month, ee.Day, ee.Hour, ee.Minute, ee.Second};
  // Kept in a variable so that the last stamp is converted too when the first one is bad.
  const bool first_good = LocalTime(d, first, usage.first);
  usage.dated = LocalTime(d, last, usage.last) && first_good;
  return true;
}

// Follows the same return rule as SivrekUsage, but each log record is a whole trip, so the count
// is not halved.
bool PathvaneUsage(TPathvaneSivrek& d, Usage& usage) {
  if (!d.LoadPathvaneEE()) return false;
  const PATHVANEEE_STRUCT& ee = d.PathvaneEE;
  usage.used = ee.NumLog;
  usage.capacity = ee.MaxLog;
  if (usage.capacity == 0) return false;
  d.TripbookTrips = static_cast<int32_t>(usage.used);
  if (d.TripbookTrips < kFewestTripsForDates) return true;

  // StartLog counts 16-byte units: a value of 10 means byte address 160.
  const uint32_t address = uint32_t{ee.StartLog} * kPathvaneLogUnit;
  // With flashsize 0 there is no limit to compare with, and the read itself decides.
  if (d.flashsize != 0 && uint64_t{address} + sizeof(LOGPOS) > d.flashsize) return true;
  LOGPOS trip{};
  if (!d.ReadFlash(address, sizeof(LOGPOS), RecordBytes(trip).data())) return true;
  const DATETIME first{trip.StartYear, trip.StartMonth,  trip.StartDay,
                       trip.StartHour, trip.StartMinute, 0};
  const DATETIME last{ee.LastYear, ee.LastMonth, ee.LastDay, ee.LastHour, ee.LastMinute, 0};
  const bool first_good = LocalTime(d, first, usage.first);
  usage.dated = LocalTime(d, last, usage.last) && first_good;
  return true;
}

}  // namespace

// Clears the four result fields first, so an early return leaves no values from a previous call.
// The helpers set TripbookTrips; the dates and the days left are filled in here, once both stamps
// have proved usable.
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
  const auto percentage = static_cast<float>(static_cast<double>(usage.used) /
                                             static_cast<double>(usage.capacity) * 100.0);
  // The dates are published as a pair or not at all, and only when they are in order.
  if (usage.dated && usage.first != 0 && usage.last > usage.first) {
    TripbookFirstTrip = usage.first;
    TripbookLastTrip = usage.last;
    const double span = usage.last - usage.first;
    // A span under three days is too short to project from. The test used < capacity also keeps
    // the unsigned subtraction below from wrapping.
    if (span >= kShortestSpanDays && usage.used > 0 && usage.used < usage.capacity) {
      // Free space times the days each used record took: 100 of 400 used over 30 days gives 300 *
      // 30 / 100 = 90 days.
      const double left = std::trunc(static_cast<double>(usage.capacity - usage.used) * span /
                                     static_cast<double>(usage.used));
      // Limited before the cast, because converting a double outside the int32_t range is
      // undefined.
      TripbookDaysLeft = left > std::numeric_limits<int32_t>::max()
                             ? std::numeric_limits<int32_t>::max()
                             : static_cast<int32_t>(left);
    }
  }
  return percentage;
}
