// The units' check value over a byte range: 0xAA XORed with every byte. Used for the check
// bytes of the Sivrek EEPROM image and for the check value of flash chunks.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint8_t CheckByte(const uint8_t* bytes, size_t count) {
  uint8_t value = 0xAA;
  for (size_t i = 0; i < count; ++i) value ^= bytes[i];
  return value;
}
