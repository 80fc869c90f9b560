/*
 * Moves dates forward by whole rollover periods until they are later than one period before today.
 */
#include "device/protocol/week_rollover.h"

// 79 becomes 2079, and 80 becomes 1980.
int32_t UnitYear(uint8_t two_digit_year) {
  return two_digit_year < 80 ? 2000 + two_digit_year : 1900 + two_digit_year;
}

TDateTime CorrectWeekRollover(TDateTime value, TDateTime today) {
  const TDateTime limit = today - kWeekRolloverDays;
  while (value <= limit) value += kWeekRolloverDays;
  return value;
}

// Returns true only if the date was changed; an invalid date and one already in range both give
// false and leave the fields alone.
bool CorrectStoredDate(uint8_t& year, uint8_t& month, uint8_t& day, TDateTime today) {
  TDateTime stored = 0;
  if (!platform::TryEncodeDate(UnitYear(year), month, day, stored)) return false;
  const TDateTime corrected = CorrectWeekRollover(stored, today);
  if (corrected == stored) return false;
  const platform::DateParts parts = platform::DecodeDate(corrected);
  year = static_cast<uint8_t>(parts.year >= 2000 ? parts.year - 2000 : parts.year - 1900);
  month = static_cast<uint8_t>(parts.month);
  day = static_cast<uint8_t>(parts.day);
  return true;
}
