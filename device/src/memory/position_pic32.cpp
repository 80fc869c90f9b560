/*
 * Converts between IEEE single floats and a four-byte form that keeps the whole exponent in its
 * first byte and the sign in the top bit of the second. The exponent bias is the same in both, so
 * bits only change places.
 */
#include "device/memory/position_pic32.h"

#include <bit>
#include <cstdint>
#include <limits>

Pic32 FloatToPic32(float Value) {
  // Negative zero compares equal too, so its sign is dropped.
  if (Value == 0.0f) return Pic32{0, 0, 0, 0};
  const uint32_t b = std::bit_cast<uint32_t>(Value);
  // For example, -2.5f is 0xC0200000 and becomes 80 A0 00 00.
  return Pic32{static_cast<uint8_t>((b >> 23) & 0xFF),
               static_cast<uint8_t>(((b >> 24) & 0x80) | ((b >> 16) & 0x7F)),
               static_cast<uint8_t>((b >> 8) & 0xFF), static_cast<uint8_t>(b & 0xFF)};
}

bool TryPic32ToFloat(const Pic32& Value, float& AResult) {
  AResult = std::numeric_limits<float>::quiet_NaN();
  if (Value.Exp == 0xFF) return false;
  if (Value.Exp == 0) {
    // Only zero is accepted with exponent 0; its sign is ignored.
    if ((Value.M0 & 0x7F) != 0 || Value.M1 != 0 || Value.M2 != 0) return false;
    AResult = 0.0f;
    return true;
  }
  const uint32_t m0 = Value.M0;
  const uint32_t bits = (uint32_t{Value.Exp} << 23) | ((m0 >> 7) << 31) | ((m0 & 0x7Fu) << 16) |
                        (uint32_t{Value.M1} << 8) | uint32_t{Value.M2};
  AResult = std::bit_cast<float>(bits);
  return true;
}

float Pic32ToFloat(const Pic32& Value) {
  float result = 0.0f;
  TryPic32ToFloat(Value, result);
  return result;
}
