/*
 * Gives the current UTC time as fractional days, through a clock pointer that can be replaced. The
 * pointer is not owned, so a replacement must outlive its use.
 */
#include "platform/clock.h"

#include <chrono>

namespace platform {
namespace {
const SystemClock kSystemClock;
const Clock* g_clock = &kSystemClock;
}  // namespace

TDateTime SystemClock::NowUtc() const {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
  return UnixToDateTime(0) + static_cast<double>(ms) / 86'400'000.0;
}

const Clock& CurrentClock() { return *g_clock; }

// Null brings back the system clock, so CurrentClock always has an object to return.
void SetClock(const Clock* clock) { g_clock = clock != nullptr ? clock : &kSystemClock; }

}  // namespace platform
