/*
 * Converts between TDateTime and the separate fields of TimeStamp. The date is checked against the
 * supported range before it is decoded, and Year 0 marks one that has no stamp.
 */
#include "device/memory/position_timestamp.h"

#include <cmath>
#include <cstdint>

TimeStamp DateTimeToTimeStamp(TDateTime dt) {
  TimeStamp ts{};
  ts.Year = 0;
  TDateTime first = 0;
  TDateTime last = 0;
  platform::TryEncodeDate(1, 1, 1, first);
  platform::TryEncodeDate(9999, 12, 31, last);
  // Adding 1.0 keeps the times of day on the last date. NaN needs its own test, because both
  // comparisons are false for it.
  if (!std::isfinite(dt) || dt < first || dt >= last + 1.0) return ts;
  platform::DateParts date;
  platform::TimeParts time;
  platform::DecodeDateTime(dt, date, time);
  ts.Year = static_cast<uint16_t>(date.year);
  ts.Month = static_cast<uint8_t>(date.month);
  ts.Day = static_cast<uint8_t>(date.day);
  ts.Hour = static_cast<uint8_t>(time.hour);
  ts.Min = static_cast<uint8_t>(time.minute);
  ts.Sec = static_cast<uint8_t>(time.second);
  ts.Sec100 = static_cast<uint8_t>(time.millisecond & 0xFF);
  return ts;
}

TDateTime TimeStampToDateTime(const TimeStamp& ts) {
  return platform::EncodeDateTime(ts.Year, ts.Month, ts.Day, ts.Hour, ts.Min, ts.Sec, ts.Sec100);
}
