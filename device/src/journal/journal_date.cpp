// Unit time stamps into local time, with the correction of the GPS
// week-number rollover: receivers that count 1024 weeks (7168 days) and have
// rolled over report dates 7168 days off.
#include "device/pathvane_sivrek.h"
#include "journal/journal_time.h"

namespace {

constexpr double kRolloverDays = 7168.0;  // 1024 weeks
// A future date in March of this year or later is the defect that cannot be
// corrected.
constexpr int kUncorrectableFromYear = 2060;
constexpr int kUncorrectableMonth = 3;

int FullYear(uint8_t two_digit_year) {
  return two_digit_year < 80 ? 2000 + two_digit_year : 1900 + two_digit_year;
}

}  // namespace

bool GoodDateTimeAt(TPathvaneSivrek& device, JournalTime& time, uint8_t& Year, uint8_t& Month,
                    uint8_t& Day, uint8_t& Hour, uint8_t& Minute, uint8_t& Second,
                    TDateTime& DateTime, TDateTime* instant) {
  const int full_year = FullYear(Year);
  TDateTime date = 0;
  TDateTime time_of_day = 0;
  if (!platform::TryEncodeDate(full_year, Month, Day, date) ||
      !platform::TryEncodeTime(Hour, Minute, Second, 0, time_of_day)) {
    DateTime = platform::EncodeDate(2000, 1, 1);
    return false;
  }
  DateTime = date + time_of_day;  // UTC

  TDateTime local = time.ToLocal(DateTime);
  const TDateTime now = time.Now();
  device.AutoAdjustDateTime = false;
  const TDateTime low = now - kRolloverDays;

  bool corrected = false;
  TDateTime shifted = DateTime;
  if (local > now) {
    if (full_year >= kUncorrectableFromYear && Month == kUncorrectableMonth) {
      device.Date7168Bug = true;
      return false;
    }
    do {
      shifted -= kRolloverDays;
    } while (shifted > now);
    corrected = true;
  } else if (local <= low) {
    do {
      shifted += kRolloverDays;
    } while (shifted < low);
    corrected = true;
  }

  if (corrected) {
    const int32_t day = platform::DayNumber(shifted);
    if (!(platform::DayNumber(low) < day && day < platform::DayNumber(now))) return false;
    device.BadDate = DateTime;
    device.GoodDate = shifted;
    DateTime = shifted;
    const platform::DateParts parts = platform::DecodeDate(shifted);
    // The two-digit form that reads back as the same year (2000-2079 as
    // year - 2000).
    Year = static_cast<uint8_t>(parts.year % 100);
    Month = static_cast<uint8_t>(parts.month);
    Day = static_cast<uint8_t>(parts.day);
    local = time.ToLocal(shifted);
    device.AutoAdjustDateTime = true;
  }
  if (instant != nullptr) *instant = DateTime;
  DateTime = local;
  return true;
}

bool TPathvaneSivrek::GoodDateTime(uint8_t& Year, uint8_t& Month, uint8_t& Day, uint8_t& Hour,
                                   uint8_t& Minute, uint8_t& Second, TDateTime& DateTime) {
  JournalTime time;
  return GoodDateTimeAt(*this, time, Year, Month, Day, Hour, Minute, Second, DateTime);
}
