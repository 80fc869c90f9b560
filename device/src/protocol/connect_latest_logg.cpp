// The time of the latest journal entry, as both families store it in their EEPROM.
#include "device/pathvane_sivrek.h"
#include "device/protocol/week_rollover.h"
#include "platform/clock.h"
#include "protocol/connect_steps.h"

namespace connect_steps {

void SetLatestLogg(TPathvaneSivrek& device, uint8_t two_digit_year, uint8_t month, uint8_t day,
                   uint8_t hour, uint8_t minute, uint8_t second) {
  TDateTime date = 0;
  TDateTime time_of_day = 0;
  // A garbled date says nothing about the journal: keep "no entry" rather than guess.
  if (!platform::TryEncodeDate(UnitYear(two_digit_year), month, day, date) ||
      !platform::TryEncodeTime(hour, minute, second, 0, time_of_day)) {
    return;
  }
  device.LatestLogg = CorrectWeekRollover(date + time_of_day, platform::CurrentClock().Today());
}

}  // namespace connect_steps
