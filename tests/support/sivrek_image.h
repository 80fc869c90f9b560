// Hand-built Sivrek flash images for tests and benchmarks: a byte buffer
// whose offset is the flash address, with a flash index written entry by
// entry at address 0 exactly as a unit stores it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "device/base/little_endian.h"
#include "device/memory/flash_map_structs.h"

class SivrekImage {
 public:
  // At least the 162 bytes of the index; cut the bytes afterwards for shorter images.
  explicit SivrekImage(std::size_t size, uint8_t fill = 0x00)
      : bytes(std::max(size, kFlashIndexSize), fill) {
    bytes[0] = 1;
    bytes[1] = 0;
  }

  // Appends one index entry (type, Start, Stop, Records) and counts it.
  SivrekImage& Area(uint8_t type, uint32_t start, uint32_t stop, uint32_t records) {
    const std::size_t at = 2 + std::size_t{bytes[1]} * 10;
    bytes[at] = type;
    PutLeU24(&bytes[at + 1], start);
    PutLeU24(&bytes[at + 4], stop);
    PutLeU24(&bytes[at + 7], records);
    ++bytes[1];
    return *this;
  }
  SivrekImage& Area(FlashAreaType type, uint32_t start, uint32_t stop, uint32_t records) {
    return Area(static_cast<uint8_t>(type), start, stop, records);
  }

  void Float(std::size_t address, float value) { PutLeFloat(&bytes[address], value); }
  void Fill(std::size_t address, std::size_t length, uint8_t value) {
    std::memset(&bytes[address], value, length);
  }
  // A recognisable byte pattern: address + seed, modulo 251.
  void Pattern(std::size_t address, std::size_t length, unsigned seed) {
    for (std::size_t k = 0; k < length; ++k) {
      bytes[address + k] = static_cast<uint8_t>((address + k + seed) % 251);
    }
  }

  std::vector<uint8_t> bytes;
};
