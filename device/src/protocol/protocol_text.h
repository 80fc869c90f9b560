// Numbers in protocol messages, formatted without the process locale. Hexadecimal is upper
// case with a fixed number of digits.
#pragma once

#include <cstdint>
#include <string>

namespace protocol_text {

// `digits` upper-case hexadecimal digits of the low bits of `value`.
std::string Hex(uint32_t value, int digits);
// Decimal digits of `value`.
std::string Decimal(int64_t value);

}  // namespace protocol_text
