// Dates and numbers as the exports and the command line write them: never through the process
// locale, so that a decimal comma of the user's language cannot reach a file.
#pragma once

#include <string>

#include "platform/datetime.h"

namespace host {

// A date-time as "2025-01-31T08:05:00" (whatever zone it is in).
std::string IsoDateTime(TDateTime value);
// `value` with exactly `decimals` decimals and a decimal point; empty if it cannot be written.
std::string FixedNumber(double value, int decimals);

}  // namespace host
