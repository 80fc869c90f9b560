// Flash and EEPROM images holding personal positions, built byte by byte as the units store
// them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "device/base/little_endian.h"
#include "device/pathvane_sivrek.h"
#include "sivrek_image.h"
#include "unit_emulator/unit_description.h"

namespace position_images {

inline constexpr std::size_t kSivrekEepromSize = 128;
inline constexpr std::size_t kPersonalCamPosOffset = 120;

// A Sivrek EEPROM image with valid check bytes and `personal` personal positions, cut to
// `size` bytes.
inline std::vector<uint8_t> SivrekEeprom(uint16_t personal, std::size_t size = kSivrekEepromSize) {
  std::vector<uint8_t> eeprom(kSivrekEepromSize, 0);
  PutLeU16(&eeprom[kPersonalCamPosOffset], personal);
  tools::unit_emulator::SealSivrekEeprom(eeprom);
  eeprom.resize(size);
  return eeprom;
}

// The personal-position count of a unit's Sivrek EEPROM image, check bytes resealed.
inline void SetPersonalCamPos(std::vector<uint8_t>& eeprom, uint16_t personal) {
  PutLeU16(&eeprom[kPersonalCamPosOffset], personal);
  tools::unit_emulator::SealSivrekEeprom(eeprom);
}

// One KameraPos at `address`.
inline void PutKameraPos(std::vector<uint8_t>& flash, std::size_t address, float lat, float lon,
                         uint8_t speed, uint8_t flags) {
  PutLeFloat(&flash[address], lat);
  PutLeFloat(&flash[address + 4], lon);
  flash[address + 8] = speed;
  flash[address + 9] = flags;
}

// A KameraPos record's fields: position, speed code, bearing and flag bits.
struct Kamera {
  float lat;
  float lon;
  uint8_t speed = 70;
  uint8_t flags = 1;
};

// `count` cameras in a row from (lat, lon), each the step (dlat, dlon) from the one before.
inline std::vector<Kamera> CameraRow(uint32_t count, float lat, float lon, float dlat, float dlon) {
  std::vector<Kamera> row;
  for (uint32_t k = 0; k < count; ++k) {
    const auto step = static_cast<float>(k);
    row.push_back({lat + dlat * step, lon + dlon * step});
  }
  return row;
}

// The cameras from `start`, then the personal positions right after them as a Sivrek unit keeps
// them; an empty personal slot keeps the bytes the image had there (erased in an erased image).
inline void PutCamerasAndPositions(std::vector<uint8_t>& flash, std::size_t start,
                                   const std::vector<Kamera>& cameras,
                                   const std::vector<std::optional<Kamera>>& personal = {}) {
  std::size_t at = start;
  for (const Kamera& c : cameras) {
    PutKameraPos(flash, at, c.lat, c.lon, c.speed, c.flags);
    at += 10;
  }
  for (const std::optional<Kamera>& p : personal) {
    if (p) PutKameraPos(flash, at, p->lat, p->lon, p->speed, p->flags);
    at += 10;
  }
}

// One MemPos at `address`.
inline void PutMemPos(std::vector<uint8_t>& flash, std::size_t address, float lat, float lon,
                      uint8_t memflags, uint8_t memspeed) {
  const Pic32 plat = TPathvaneSivrek::FloatToPic32(lat);
  const Pic32 plon = TPathvaneSivrek::FloatToPic32(lon);
  std::memcpy(&flash[address], &plat, 4);
  std::memcpy(&flash[address + 4], &plon, 4);
  flash[address + 8] = memflags;
  flash[address + 9] = memspeed;
}

// The 16-byte configuration block of a Pathvane flash: MaxPos, memory type 5 (flash), the
// other bytes recognisable (2 + offset).
inline void PutPathvaneConfig(std::vector<uint8_t>& flash, uint16_t max_pos,
                              uint8_t memory_type = 5) {
  for (std::size_t k = 2; k < 16; ++k) flash[k] = static_cast<uint8_t>(2 + k);
  PutLeU16(&flash[0], max_pos);
  flash[5] = memory_type;
  flash[12] = 0;  // FlashLayoutVersion
}

// A Sivrek unit with one camera and one personal position (Stockholm) from 0x400, so that each
// export of its positions has bytes.
inline tools::unit_emulator::UnitDescription SivrekUnitWithOnePosition() {
  namespace ue = tools::unit_emulator;
  constexpr uint32_t kStart = 0x400;
  ue::UnitDescription d = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {}, 1, 9);
  SivrekImage image(0x2000, 0xFF);
  image.Area(FlashAreaType::Cam, kStart, kStart + 30 * 10 - 1, 1);
  PutCamerasAndPositions(image.bytes, kStart, CameraRow(1, 57.7f, 11.9f, 0, 0.01f),
                         {Kamera{59.33f, 18.07f, 50, 12}});
  std::copy(image.bytes.begin(), image.bytes.end(), d.flash.begin());
  d.eeprom = SivrekEeprom(1);
  return d;
}

}  // namespace position_images
