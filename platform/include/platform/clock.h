// "Now" and "today" for the whole program. Tests install a fixed clock.
#pragma once

#include "platform/datetime.h"

namespace platform {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TDateTime NowUtc() const = 0;
  // Local time through the C library's time-zone rules.
  virtual TDateTime Now() const { return UtcToLocal(NowUtc()); }
  TDateTime Today() const { return static_cast<TDateTime>(DayNumber(Now())); }
};

class SystemClock : public Clock {
 public:
  TDateTime NowUtc() const override;
};

// A clock standing still at a given local time.
class FixedClock : public Clock {
 public:
  explicit FixedClock(TDateTime local_now) : local_now_(local_now) {}
  TDateTime NowUtc() const override { return LocalToUtc(local_now_); }
  TDateTime Now() const override { return local_now_; }
  void Set(TDateTime local_now) { local_now_ = local_now; }

 private:
  TDateTime local_now_;
};

const Clock& CurrentClock();
// Installs `clock` (nullptr restores the system clock). Not thread-safe:
// install before starting the work that reads it.
void SetClock(const Clock* clock);

}  // namespace platform
