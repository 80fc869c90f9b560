// The reference moment and the UTC-to-local conversion used while a batch of
// journal time stamps is examined. "Now" is read once, from the program's
// clock, so that every point of one journal is judged against the same
// moment and a journal is not split by a clock tick.
#pragma once

#include <cstdint>

#include "platform/datetime.h"

class TPathvaneSivrek;

class JournalTime {
 public:
  JournalTime();
  // Local date-time of the moment the batch began.
  TDateTime Now() const { return now_; }
  // Same result as platform::UtcToLocal. The offset from UTC is looked up at
  // both ends of each UTC day met; when they agree it holds for the whole day
  // (zone transitions are weeks apart), otherwise every time stamp of that
  // day is converted on its own.
  TDateTime ToLocal(TDateTime utc);

 private:
  TDateTime now_;
  int64_t cached_day_ = INT64_MIN;  // UTC day number whose offset is cached
  int64_t cached_offset_ms_ = 0;
  bool cached_offset_valid_ = false;
};

// GoodDateTime judged against the batch's moment and conversion. `instant`,
// when given, receives the same moment in UTC (after any rollover
// correction): local times repeat an hour when summer time ends, so order
// and durations are judged on instants.
bool GoodDateTimeAt(TPathvaneSivrek& device, JournalTime& time, uint8_t& Year, uint8_t& Month,
                    uint8_t& Day, uint8_t& Hour, uint8_t& Minute, uint8_t& Second,
                    TDateTime& DateTime, TDateTime* instant = nullptr);
