// Bytes as upper-case hexadecimal digits, as --sivrek-type and --pathvane-id take them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

inline std::string HexDigits(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

}  // namespace test_support
