// Dates that fell back by one GPS week-number rollover (1024 weeks = 7168 days). A unit whose
// GPS receiver counts from the wrong rollover epoch stores dates 7168 days too early; a date
// that lies 7168 days or more before today is moved forward until it does not.
#pragma once

#include <cstdint>

#include "platform/datetime.h"

inline constexpr int32_t kWeekRolloverDays = 7168;

// Four-digit year of a unit's two-digit year: below 80 means 2000 + y, otherwise 1900 + y.
int32_t UnitYear(uint8_t two_digit_year);

// Adds 7168 days to `value` while it is not later than `today` (00:00) minus 7168 days.
TDateTime CorrectWeekRollover(TDateTime value, TDateTime today);

// The same correction for a date stored as two-digit year, month and day. A stored date that is
// not a calendar date is left as it is. Returns true when the date was moved.
bool CorrectStoredDate(uint8_t& year, uint8_t& month, uint8_t& day, TDateTime today);
