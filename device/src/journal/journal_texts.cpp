/*
 * Builds one status line from a fixed text and a record number.
 */
#include "journal/journal_texts.h"

#include <charconv>

namespace journal_texts {

std::string WithRecordNumber(std::string_view text, int32_t record) {
  // The longest int32_t, -2147483648, takes 11 characters, so to_chars has room for every value.
  char digits[16];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof(digits), record);
  const std::string_view number(digits, static_cast<std::size_t>(end - digits));
  std::string line(text);
  const std::size_t place = line.find("%d");
  if (place == std::string::npos) {
    line.append(number);
  } else {
    line.replace(place, 2, number);
  }
  return line;
}

}  // namespace journal_texts
