/*
 * Builds the installation messages that contain numbers or dates, joining the constants of the
 * header with plain decimal conversions.
 */
#include "memory/database_texts.h"

#include <string>

namespace database_texts {

namespace {

// Only a single character gets a leading zero: 7 becomes "07" and 14 stays as it is.
std::string TwoDigits(int value) {
  std::string text = std::to_string(value);
  return text.size() < 2 ? "0" + text : text;
}

}  // namespace

std::string TooLarge(uint64_t top, uint32_t flashsize) {
  return kTooLarge + std::to_string(top) + kAvailable + std::to_string(flashsize);
}

std::string DateTimeText(TDateTime value) {
  const platform::DateParts date = platform::DecodeDate(value);
  const platform::TimeParts time = platform::DecodeTime(value);
  std::string text =
      std::to_string(date.year) + "-" + TwoDigits(date.month) + "-" + TwoDigits(date.day);
  if (time.hour != 0 || time.minute != 0 || time.second != 0) {
    text +=
        " " + TwoDigits(time.hour) + ":" + TwoDigits(time.minute) + ":" + TwoDigits(time.second);
  }
  return text;
}

}  // namespace database_texts
