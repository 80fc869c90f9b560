// Date-times as the units and the host program count them: days since
// 1899-12-30 00:00 with the time of day as the fraction. This module is the
// only place that converts dates.
#pragma once

#include <cstdint>
#include <exception>

#include "platform/named_error.h"

using TDateTime = double;

namespace platform {

struct DateParts {
  int year = 1899;
  int month = 12;
  int day = 30;
};

struct TimeParts {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

bool IsValidDate(int year, int month, int day);
bool IsValidTime(int hour, int minute, int second, int millisecond);

// False (and `out` untouched) for an invalid calendar date or year outside 1..9999.
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
// Throws DateError for an invalid date.
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond = 0);

// Both split at whole milliseconds, rounded, so 23:59:59.9996 becomes the next day.
DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);
void DecodeDateTime(TDateTime value, DateParts& date, TimeParts& time);

// Whole-day number of a date-time (its date at 00:00).
int32_t DayNumber(TDateTime value);
// 1 = Sunday … 7 = Saturday.
int DayOfWeek(TDateTime value);

// Seconds since the Unix epoch (UTC) and back.
TDateTime UnixToDateTime(int64_t unix_seconds);
int64_t DateTimeToUnix(TDateTime utc);

// Local ↔ UTC through the C library, so TZ is honoured, including the
// daylight-saving rule in force at the given moment.
TDateTime UtcToLocal(TDateTime utc);
TDateTime LocalToUtc(TDateTime local);
// How far `local` is ahead of `utc` (the same moment), in whole minutes: 120 for CEST.
int UtcOffsetMinutes(TDateTime local, TDateTime utc);

class DateError : public std::exception, public NamedError {
 public:
  const char* what() const noexcept override { return "invalid date or time"; }
  const char* TypeName() const noexcept override { return "DateError"; }
};

}  // namespace platform
