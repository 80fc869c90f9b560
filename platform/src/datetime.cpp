/*
 * Converts between calendar fields, Unix seconds and a TDateTime, a double that counts days from
 * 1899-12-30 with the time of day as its fraction. Dates pass through a day count from 1970-01-01,
 * which kEpochOffset shifts to the other epoch. Decoding rounds to whole milliseconds and then
 * divides downwards, so values before 1899-12-30 still give a non-negative time of day. The
 * local-time conversions rely on the C library's time zone.
 */
#include "platform/datetime.h"

#include <cmath>
#include <ctime>

namespace platform {
namespace {

constexpr int64_t kMsPerDay = 86'400'000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // Counting January and February to the year before puts the leap day last in the year, so it
  // shifts no later month.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned shifted_month = m > 2 ? m - 3 : m + 9;  // March = 0
  // The days before each month, counted from March: 2 / 5 = 0 for March, 155 / 5 = 31 for April.
  const unsigned doy = (153 * shifted_month + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

DateParts CivilFromDays(int64_t z) {
  z += 719468;
  // Division truncates towards zero, so a negative count is first moved down to land in the era
  // below; doe is then 0 to 146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Taking out the leap days keeps the last day of an era in its last year: 146096 - 100 + 4 - 1 =
  // 145999, and / 365 gives 399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return DateParts{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// 1899-12-30 in Unix days; constexpr so that other files' static initialisers can use dates.
constexpr int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);
static_assert(kEpochOffset == -25569);

bool IsLeap(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Rounding absorbs the error of the binary fraction; truncating could lose a millisecond.
int64_t TotalMs(TDateTime value) {
  return std::llround(value * static_cast<double>(kMsPerDay));
}

// Rounds down where / rounds towards zero: -1 by 1000 gives -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

bool IsValidDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int max = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
  return day <= max;
}

bool IsValidTime(int hour, int minute, int second, int millisecond) {
  return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 &&
         millisecond >= 0 && millisecond < 1000;
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
  if (!IsValidDate(year, month, day)) return false;
  out = static_cast<double>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochOffset);
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime out = 0;
  if (!TryEncodeDate(year, month, day, out)) throw DateError();
  return out;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out) {
  if (!IsValidTime(hour, minute, second, millisecond)) return false;
  const int64_t ms = ((int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
  out = static_cast<double>(ms) / static_cast<double>(kMsPerDay);
  return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
  TDateTime out = 0;
  if (!TryEncodeTime(hour, minute, second, millisecond, out)) throw DateError();
  return out;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
  return EncodeDate(year, month, day) + EncodeTime(hour, minute, second, millisecond);
}

void DecodeDateTime(TDateTime value, DateParts& date, TimeParts& time) {
  const int64_t total = TotalMs(value);
  const int64_t days = FloorDiv(total, kMsPerDay);
  // -0.25 is -21,600,000 ms: day -1 with 64,800,000 ms left, so 18:00 on 1899-12-29.
  int64_t ms = total - days * kMsPerDay;
  date = CivilFromDays(days + kEpochOffset);
  time.millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  time.second = static_cast<int>(ms % 60);
  ms /= 60;
  time.minute = static_cast<int>(ms % 60);
  time.hour = static_cast<int>(ms / 60);
}

DateParts DecodeDate(TDateTime value) {
  DateParts d;
  TimeParts t;
  DecodeDateTime(value, d, t);
  return d;
}

TimeParts DecodeTime(TDateTime value) {
  DateParts d;
  TimeParts t;
  DecodeDateTime(value, d, t);
  return t;
}

// Works on rounded milliseconds as DecodeDateTime does, so both put a value just short of midnight
// on the same day.
int32_t DayNumber(TDateTime value) {
  return static_cast<int32_t>(FloorDiv(TotalMs(value), kMsPerDay));
}

int DayOfWeek(TDateTime value) {
  // 1899-12-30 was a Saturday (7).
  const int64_t d = DayNumber(value);
  // Adding 7 lifts a negative remainder: day -1 gives 12 % 7 + 1 = 6, Friday; day 1 gives 1,
  // Sunday.
  return static_cast<int>(((d % 7) + 7 + 6) % 7) + 1;
}

TDateTime UnixToDateTime(int64_t unix_seconds) {
  return static_cast<double>(unix_seconds) / 86400.0 + static_cast<double>(-kEpochOffset);
}

int64_t DateTimeToUnix(TDateTime utc) {
  return FloorDiv(TotalMs(utc) + kEpochOffset * kMsPerDay, 1000);
}

TDateTime UtcToLocal(TDateTime utc) {
  const int64_t total = TotalMs(utc);
  // time_t holds whole seconds here, so the milliseconds are set aside, made non-negative to match
  // the floored seconds below.
  const int64_t ms = ((total % 1000) + 1000) % 1000;
  const std::time_t t = static_cast<std::time_t>(FloorDiv(total, 1000) + kEpochOffset * 86400);
  std::tm tm{};
  localtime_r(&t, &tm);
  return EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec, static_cast<int>(ms));
}

TDateTime LocalToUtc(TDateTime local) {
  DateParts d;
  TimeParts t;
  DecodeDateTime(local, d, t);
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // -1 leaves it to mktime to find out whether summer time applies at that local time.
  tm.tm_isdst = -1;
  const std::time_t unix_seconds = std::mktime(&tm);
  return UnixToDateTime(static_cast<int64_t>(unix_seconds)) +
         static_cast<double>(t.millisecond) / static_cast<double>(kMsPerDay);
}

int UtcOffsetMinutes(TDateTime local, TDateTime utc) {
  return static_cast<int>(std::llround((local - utc) * 24.0 * 60.0));
}

}  // namespace platform
