// Dates and numbers as the exports and the command line write them: never through the process
// locale, so that a decimal comma of the user's language cannot reach a file.
#pragma once

#include <string>

#include "platform/datetime.h"

namespace host {

// A date-time as "2025-01-31T08:05:00" (whatever zone it is in).
std::string IsoDateTime(TDateTime value);
// One moment as local time with its offset from UTC: "2025-07-31T10:05:00+02:00".
std::string IsoWithOffset(TDateTime local, TDateTime utc);
// A local time with the offset the system's zone rules give it (in the hour that repeats when
// summer time ends, the C library picks one of the two).
std::string IsoLocalWithOffset(TDateTime local);
// A UTC moment as local time with its offset.
std::string IsoUtcAsLocal(TDateTime utc);
// `value` with exactly `decimals` decimals and a decimal point; empty if it cannot be written.
std::string FixedNumber(double value, int decimals);

}  // namespace host
