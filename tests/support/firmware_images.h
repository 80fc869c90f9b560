// The firmware images the maker's web server offers, built by the tests, and the Sivrek unit
// they are offered to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "unit_emulator/unit_description.h"

namespace firmware_test {

namespace ue = tools::unit_emulator;

inline constexpr std::size_t kSmallProgram = 65536;
inline constexpr std::size_t kLargeProgram = 246784;
inline constexpr std::size_t kTrailer = 128;
inline constexpr std::size_t kPathvaneImage = 24274;

// A Sivrek firmware file: `program` bytes of pattern whose last byte is the
// XOR of the others (spoilt when `good_xor` is false), then the trailer text.
inline std::vector<uint8_t> SivrekFirmware(std::size_t program, const std::string& text,
                                           bool good_xor = true, unsigned seed = 7) {
  std::vector<uint8_t> file(program + kTrailer, 0);
  uint8_t x = 0;
  for (std::size_t i = 0; i + 1 < program; ++i) {
    file[i] = static_cast<uint8_t>((i * 31 + seed) % 253);
    x ^= file[i];
  }
  file[program - 1] = good_xor ? x : static_cast<uint8_t>(x ^ 0x5A);
  for (std::size_t i = 0; i < text.size() && i < kTrailer; ++i) {
    file[program + i] = static_cast<uint8_t>(text[i]);
  }
  return file;
}

// A Pathvane firmware image for hardware `hwid` with its 16-bit sum.
inline std::vector<uint8_t> PathvaneFirmware(uint8_t hwid, unsigned seed = 3,
                                             bool good_sum = true) {
  std::vector<uint8_t> image(kPathvaneImage, 0);
  for (std::size_t i = 0; i < 24272; ++i) image[i] = static_cast<uint8_t>((i * 7 + seed) % 251);
  image[9] = hwid;
  uint16_t sum = 0;
  for (std::size_t i = 0; i < 24272; ++i) sum = static_cast<uint16_t>(sum + image[i]);
  if (!good_sum) sum = static_cast<uint16_t>(sum + 1);
  image[24272] = static_cast<uint8_t>(sum);
  image[24273] = static_cast<uint8_t>(sum >> 8);
  return image;
}

inline ue::UnitDescription SivrekUnit(uint8_t hardware_version, bool tripbook = false) {
  ue::UnitDescription d =
      ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.tripbook = tripbook}, 1, 9);
  d.identification = ue::SivrekIdentification(ue::UnitKind::kSivrek32Mbit, {.tripbook = tripbook},
                                              1, 9, hardware_version);
  return d;
}

}  // namespace firmware_test
