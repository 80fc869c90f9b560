// The TimeStamp date record and local date-times.
#pragma once

#include "device/memory/position_records.h"
#include "platform/datetime.h"

// Sec100 takes the low 8 bits of the millisecond. A date-time that is not a finite
// date in the years 1 to 9999 gives an all-zero record, which TimeStampToDateTime refuses.
TimeStamp DateTimeToTimeStamp(TDateTime dt);
// Sec100 is taken as milliseconds. Throws platform::DateError for an impossible date or
// time (an all-zero or all-0xFF record, for example).
TDateTime TimeStampToDateTime(const TimeStamp& ts);
