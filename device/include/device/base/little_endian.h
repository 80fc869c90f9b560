// Little-endian numbers in unit records and byte buffers.
//
// The units store every multi-byte number least significant byte first. The
// Get/Put functions read and write such numbers at any byte position without
// casting unaligned pointers. The Le* field types hold the same bytes inside
// packed records and convert to and from the native value on access, so a
// record can be copied byte for byte from a unit and its fields read by name
// on any host.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

inline uint16_t GetLeU16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t GetLeU24(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16);
}

inline uint32_t GetLeU32(const uint8_t* p) {
  return GetLeU24(p) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t GetLeU64(const uint8_t* p) {
  return static_cast<uint64_t>(GetLeU32(p)) | (static_cast<uint64_t>(GetLeU32(p + 4)) << 32);
}

inline float GetLeFloat(const uint8_t* p) {
  return std::bit_cast<float>(GetLeU32(p));
}

inline void PutLeU16(uint8_t* p, uint16_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

// Stores the low three bytes of `value`; higher bits are dropped.
inline void PutLeU24(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
  p[2] = static_cast<uint8_t>(value >> 16);
}

inline void PutLeU32(uint8_t* p, uint32_t value) {
  PutLeU24(p, value);
  p[3] = static_cast<uint8_t>(value >> 24);
}

inline void PutLeU64(uint8_t* p, uint64_t value) {
  PutLeU32(p, static_cast<uint32_t>(value));
  PutLeU32(p + 4, static_cast<uint32_t>(value >> 32));
}

inline void PutLeFloat(uint8_t* p, float value) {
  PutLeU32(p, std::bit_cast<uint32_t>(value));
}

// A little-endian number of `Size` bytes stored inside a packed record.
// Trivially copyable with alignment 1; reads and writes go through Get/Put.
template <typename T, std::size_t Size, T (*Get)(const uint8_t*), void (*Put)(uint8_t*, T)>
class LittleEndianField {
 public:
  LittleEndianField() = default;
  LittleEndianField(T value) { Put(bytes_, value); }  // NOLINT: converts like the plain number
  LittleEndianField& operator=(T value) {
    Put(bytes_, value);
    return *this;
  }
  operator T() const { return Get(bytes_); }  // NOLINT: reads like the plain number
  T Value() const { return Get(bytes_); }

 private:
  uint8_t bytes_[Size];
};

using LeU16 = LittleEndianField<uint16_t, 2, GetLeU16, PutLeU16>;
using LeU24 = LittleEndianField<uint32_t, 3, GetLeU24, PutLeU24>;
using LeU32 = LittleEndianField<uint32_t, 4, GetLeU32, PutLeU32>;
using LeU64 = LittleEndianField<uint64_t, 8, GetLeU64, PutLeU64>;
using LeFloat = LittleEndianField<float, 4, GetLeFloat, PutLeFloat>;

static_assert(sizeof(LeU16) == 2 && alignof(LeU16) == 1);
static_assert(sizeof(LeU24) == 3 && alignof(LeU24) == 1);
static_assert(sizeof(LeU32) == 4 && alignof(LeU32) == 1);
static_assert(sizeof(LeU64) == 8 && alignof(LeU64) == 1);
static_assert(sizeof(LeFloat) == 4 && alignof(LeFloat) == 1);
