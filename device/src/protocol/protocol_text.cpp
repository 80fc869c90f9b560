/*
 * Fills hexadecimal digits from the right in four-bit steps and leaves decimal numbers to
 * std::to_chars.
 */
#include "protocol/protocol_text.h"

#include <array>
#include <charconv>

namespace protocol_text {

std::string Hex(uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text(static_cast<size_t>(digits), '0');
  // Hex(0x1A3, 2) gives "A3": digits that do not fit are dropped.
  for (int i = digits - 1; i >= 0; --i) {
    text[static_cast<size_t>(i)] = kDigits[value & 0xFU];
    value >>= 4;
  }
  return text;
}

std::string Decimal(int64_t value) {
  // The longest int64_t takes 20 characters with its sign.
  std::array<char, 24> buffer{};
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

}  // namespace protocol_text
