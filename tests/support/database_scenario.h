// The database installation that the command line, the session corpus and the window are tested
// with: a downloadable image of twenty cameras, and a Sivrek unit holding an older database with
// two personal positions that the installation must keep.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "position_images.h"
#include "sivrek_image.h"
#include "unit_emulator/unit_description.h"

namespace database_scenario {

inline constexpr uint32_t kCamStart = 0x200;
inline constexpr uint32_t kCameras = 20;
inline constexpr uint32_t kCamEnd = kCamStart + kCameras * 10;
inline constexpr uint32_t kTop = kCamEnd + 0x100;

// Twenty Swedish cameras and a stolen-unit area above them.
inline std::vector<uint8_t> DatabaseImage() {
  using namespace position_images;
  SivrekImage image(kTop, 0x00);
  image.Area(FlashAreaType::Cam, kCamStart, kCamEnd - 1, kCameras)
      .Area(FlashAreaType::Stolen, kCamEnd, kTop - 1, 0);
  PutCamerasAndPositions(image.bytes, kCamStart, CameraRow(kCameras, 59.0f, 15.0f, 0.01f, 0));
  return image.bytes;
}

// The unit holds an older database: five cameras, then three personal slots of which two hold
// good positions; with `stolen_area` also a stolen-unit area.
inline tools::unit_emulator::UnitDescription OlderDatabaseUnit(bool stolen_area = false) {
  using namespace position_images;
  namespace ue = tools::unit_emulator;
  ue::UnitDescription d = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.cam = true}, 1, 9);
  SivrekImage image(0x2000, 0xFF);
  image.Area(FlashAreaType::Cam, 0x400, 0x400 + 30 * 10 - 1, 5);
  if (stolen_area) image.Area(FlashAreaType::Stolen, 0x1000, 0x10FF, 0);
  PutCamerasAndPositions(
      image.bytes, 0x400, CameraRow(5, 57.7f, 11.9f, 0, 0.01f),
      {Kamera{59.33f, 18.07f, 50, 12}, std::nullopt, Kamera{62.0f, -6.8f, 90, 2}});
  std::copy(image.bytes.begin(), image.bytes.end(), d.flash.begin());
  SetPersonalCamPos(d.eeprom, 3);
  return d;
}

}  // namespace database_scenario
