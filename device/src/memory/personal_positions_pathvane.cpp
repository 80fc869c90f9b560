// A Pathvane unit's personal positions: the MemPos records after the configuration block whose
// personal bit is set. Read from the unit, the configuration block is first checked against
// the unit and rewritten with defaults when it does not fit.
#include <algorithm>
#include <array>

#include "device/base/record_bytes.h"
#include "device/journal/journal_geometry.h"
#include "device/memory/position_conversions.h"
#include "device/memory/position_pic32.h"
#include "device/pathvane_sivrek.h"
#include "memory/flash_texts.h"

namespace {

constexpr uint32_t kConfigSize = sizeof(CFG);
constexpr uint32_t kRecordSize = sizeof(MemPos);
constexpr uint8_t kPersonalBit = 0x20;

// The memory size probe: a pattern at the top of a 32 KiB memory, another at the top of a
// 64 KiB one. A 32 KiB memory ignores the highest address bit, so there the second write
// lands on the first.
constexpr uint32_t kProbeLow = TPathvaneSivrek::kPathvaneProbeLow;
constexpr uint32_t kProbeHigh = TPathvaneSivrek::kPathvaneProbeHigh;
constexpr uint16_t kProbeLength = TPathvaneSivrek::kPathvaneProbeLength;
constexpr uint8_t kLowPattern = 0x55;
constexpr uint8_t kHighPattern = 0xAA;

constexpr uint8_t kMemory32K = 1;
constexpr uint8_t kMemory64K = 2;
constexpr uint8_t kMemoryFlash = 5;

bool KnownMemoryType(uint8_t type) {
  return type == kMemory32K || type == kMemory64K || type == kMemoryFlash;
}

bool IsPersonal(const MemPos& position) {
  return (position.memflags & kPersonalBit) != 0;
}

}  // namespace

bool TPathvaneSivrek::GetPathvanePersonalCams(uint8_t source, std::span<const uint8_t> flash) {
  std::vector<uint8_t> header;
  if (source != 0 && flash.size() < kConfigSize) {
    return FailFlashMap(flash_texts::kInvalidContent);
  }
  if (!TakeFlashBytes(source, flash, 0, kConfigSize, header)) return false;
  std::copy(header.begin(), header.end(), RecordBytes(Pathvane_Config).begin());

  if (source == 0 && !PathvaneConfigFitsUnit()) return false;

  const uint16_t max_pos = Pathvane_Config.MaxPos;
  if (!KnownMemoryType(Pathvane_Config.MemoryType) || MaxCam < max_pos) return false;
  NumCam = max_pos;
  if (max_pos == 0) return true;

  std::vector<uint8_t> bytes;
  if (!TakeFlashBytes(source, flash, kConfigSize, uint32_t{max_pos} * kRecordSize, bytes)) {
    return false;
  }
  std::vector<MemPos> personal;
  for (uint32_t k = 0; k < max_pos; ++k) {
    MemPos position{};
    std::copy_n(bytes.begin() + k * kRecordSize, kRecordSize, RecordBytes(position).begin());
    if (IsPersonal(position)) personal.push_back(position);
  }
  PersonalCamList.resize(personal.size());
  for (const MemPos& position : personal) {
    float lat = 0;
    float lon = 0;
    if (TryPic32ToFloat(position.lat, lat) && TryPic32ToFloat(position.lon, lon) &&
        GoodLatLon(lat, lon)) {
      PersonalCamList[static_cast<std::size_t>(NumPC++)] = ::MemPosToFileRecord(position);
    } else {
      ++NumBadPC;
    }
  }
  return true;
}

bool TPathvaneSivrek::PathvaneConfigNeedsReset(const CFG& config) const {
  if (IsModel == 0 || IsModel == 1) {
    return config.MemoryType != kMemory32K && config.MemoryType != kMemory64K;
  }
  return IsModel == 3 && config.MemoryType != kMemoryFlash;
}

bool TPathvaneSivrek::PathvaneConfigFitsUnit() {
  if (!PathvaneConfigNeedsReset(Pathvane_Config)) return true;
  if (IsModel == 3) {
    Pathvane_Config.MemoryType = kMemoryFlash;
  } else {
    Pathvane_Config.MemoryType = ProbePathvaneMemoryType(Pathvane_Config.MemoryType);
  }

  // Defaults for the unit, with an empty position memory.
  CFG& c = Pathvane_Config;
  c.MaxPos = 0;
  c.ConfigBits = 0;
  c.DisplayMode = 1;
  if (IsModel == 1) {
    c.Hi_Trigger = 53;
    c.Brightness = 255;
  } else if (IsModel == 2) {
    c.Hi_Trigger = 0;
    c.Brightness = 255;
  } else if (IsModel == 3) {
    c.Hi_Trigger = 0;
    c.Brightness = 0;
  }
  c.Lo_Trigger = 0;
  c.FlashLayoutVersion = 0;
  c.TimeBeforeWarning = 17;
  c.AllowedOverspeed = 0;
  c.LoadedWithVer = 22;
  HideVisual();
  ProgramFlash(0, kConfigSize, RecordBytes(c).data(), false);
  RestoreVisual();
  // The unit's position memory is empty now: there is nothing to read.
  return false;
}

uint8_t TPathvaneSivrek::ProbePathvaneMemoryType(uint8_t current) {
  pagesize = kProbeLength;
  std::array<uint8_t, kProbeLength> low{};
  std::array<uint8_t, kProbeLength> high{};
  std::array<uint8_t, kProbeLength> back{};
  low.fill(kLowPattern);
  high.fill(kHighPattern);
  HideVisual();
  ProgramFlash(kProbeLow, kProbeLength, low.data(), false);
  ProgramFlash(kProbeHigh, kProbeLength, high.data(), false);
  const bool read = ReadFlash(kProbeLow, kProbeLength, back.data());
  RestoreVisual();
  if (!read) return current;
  if (back == low) return kMemory64K;
  if (back == high) return kMemory32K;
  return current;
}
