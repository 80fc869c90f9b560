/*
 * Formats dates, UTC offsets and decimal numbers as text. The two local-time functions work out
 * the missing half of a local and UTC pair and leave the rest to IsoWithOffset.
 */
#include "host/text_format.h"

#include <charconv>

namespace host {

namespace {

// Keeps the last two digits, so 7 gives "07" and 123 gives "23"; the value must not be negative.
std::string TwoDigits(int value) {
  return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

}  // namespace

std::string IsoDateTime(TDateTime value) {
  platform::DateParts date;
  platform::TimeParts time;
  platform::DecodeDateTime(value, date, time);
  return std::to_string(date.year) + "-" + TwoDigits(date.month) + "-" + TwoDigits(date.day) + "T" +
         TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second);
}

std::string IsoWithOffset(TDateTime local, TDateTime utc) {
  const int offset = platform::UtcOffsetMinutes(local, utc);
  // The sign is taken off first, as dividing a negative offset would give negative digits: -90
  // becomes 90 and then "-01:30".
  const int magnitude = offset < 0 ? -offset : offset;
  return IsoDateTime(local) + (offset < 0 ? "-" : "+") + TwoDigits(magnitude / 60) + ":" +
         TwoDigits(magnitude % 60);
}

std::string IsoLocalWithOffset(TDateTime local) {
  return IsoWithOffset(local, platform::LocalToUtc(local));
}

std::string IsoUtcAsLocal(TDateTime utc) {
  return IsoWithOffset(platform::UtcToLocal(utc), utc);
}

std::string FixedNumber(double value, int decimals) {
  char text[64];
  const auto [end, error] =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  // A number that does not fit the 64 characters gives an empty text.
  return error == std::errc() ? std::string(text, end) : std::string();
}

}  // namespace host
