// One-byte bit records of the units (option bytes, EEPROM flag bytes, error
// flags). Bits are numbered from 0 = least significant.
#pragma once

#include <cstdint>

struct FlagByte {
  uint8_t Data;

  bool GetBit(int n) const { return ((Data >> n) & 1U) != 0; }
  void SetBit(int n, bool value) {
    const auto mask = static_cast<uint8_t>(1U << n);
    Data = static_cast<uint8_t>(value ? (Data | mask) : (Data & ~mask));
  }
};

static_assert(sizeof(FlagByte) == 1);
