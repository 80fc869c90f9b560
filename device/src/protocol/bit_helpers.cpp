// Single bits of a 32-bit value, numbered from 0 = least significant. Bits beyond 31 do not
// exist: they read as 0 and are never changed.
#include "device/pathvane_sivrek.h"

bool TPathvaneSivrek::GetBit(uint32_t aValue, uint8_t Bit) {
  return Bit < 32 && ((aValue >> Bit) & 1U) != 0;
}

uint32_t TPathvaneSivrek::SetBit(uint32_t aValue, uint8_t Bit) {
  return Bit < 32 ? aValue | (1U << Bit) : aValue;
}

uint32_t TPathvaneSivrek::ClearBit(uint32_t aValue, uint8_t Bit) {
  return Bit < 32 ? aValue & ~(1U << Bit) : aValue;
}

uint32_t TPathvaneSivrek::UpdateBit(uint32_t aValue, uint8_t Bit, bool NewValue) {
  return NewValue ? SetBit(aValue, Bit) : ClearBit(aValue, Bit);
}
