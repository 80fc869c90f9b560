/*
 * Formats numbers with std::to_chars into local buffers and joins them into the ISA fault text.
 */
#include "memory/flash_texts.h"

#include <cctype>
#include <charconv>

namespace flash_texts {

std::string Decimal(int64_t value) {
  // The longest int64_t takes 20 characters with its sign, so the conversion always fits.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof(digits), value);
  return std::string(digits, result.ptr);
}

std::string HexAddress(uint32_t value) {
  // A uint32_t needs at most 8 hexadecimal digits.
  char digits[8];
  const auto result = std::to_chars(digits, digits + sizeof(digits), value, 16);
  std::string text(digits, result.ptr);
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (text.size() < 6) text.insert(0, 6 - text.size(), '0');
  return text;
}

std::string IsaPointFault(int code, uint32_t point, uint32_t address) {
  return "Skadad ISA-data, kod " + Decimal(code) + ". Index: " + Decimal(point) + " adress: 0x" +
         HexAddress(address);
}

}  // namespace flash_texts
