/*
 * Converts UTC day counts to local time in whole milliseconds, remembering the offset of the last
 * UTC day met.
 */
#include "journal/journal_time.h"

#include <cmath>

#include "platform/clock.h"

namespace {

constexpr int64_t kMsPerDay = 86'400'000;

// Rounds towards minus infinity, so that times before day 0 get the right day: -1 ms gives day -1,
// where plain division gives 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

int64_t ToMs(TDateTime value) {
  return std::llround(value * static_cast<double>(kMsPerDay));
}

TDateTime FromMs(int64_t ms) {
  const int64_t days = FloorDiv(ms, kMsPerDay);
  return static_cast<double>(days) +
         static_cast<double>(ms - days * kMsPerDay) / static_cast<double>(kMsPerDay);
}

int64_t OffsetMsAt(int64_t utc_ms) {
  return ToMs(platform::UtcToLocal(FromMs(utc_ms))) - utc_ms;
}

}  // namespace

JournalTime::JournalTime() : now_(platform::CurrentClock().Now()) {}

TDateTime JournalTime::ToLocal(TDateTime utc) {
  const int64_t utc_ms = ToMs(utc);
  const int64_t day = FloorDiv(utc_ms, kMsPerDay);
  if (day != cached_day_) {
    cached_day_ = day;
    const int64_t first = OffsetMsAt(day * kMsPerDay);
    // Probes 23:59:59 of the same UTC day, since midnight already belongs to the next.
    const int64_t last = OffsetMsAt(day * kMsPerDay + kMsPerDay - 1000);
    cached_offset_valid_ = first == last;
    cached_offset_ms_ = first;
  }
  if (!cached_offset_valid_) return platform::UtcToLocal(utc);
  return FromMs(utc_ms + cached_offset_ms_);
}
