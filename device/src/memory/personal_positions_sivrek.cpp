// A Sivrek unit's personal positions: PersonalCamPos KameraPos records right after the
// database's camera records in the camera area.
#include <algorithm>

#include "device/base/record_bytes.h"
#include "device/journal/journal_geometry.h"
#include "device/memory/position_conversions.h"
#include "device/pathvane_sivrek.h"
#include "memory/flash_texts.h"

namespace {

constexpr uint32_t kRecordSize = sizeof(KameraPos);

}  // namespace

bool TPathvaneSivrek::GetSivrekPersonalCams(uint8_t source, std::span<const uint8_t> flash,
                                            std::span<const uint8_t> eeprom) {
  // The loader reads as many bytes as the unit's EEPROM has (at most the image size).
  if (source != 0 && eeprom.size() < std::min<std::size_t>(eepromsize, sizeof(EEPROM_data))) {
    Error = flash_texts::kFlashError;
    ErrorString = kShortEepromImageText;
    return false;
  }
  if (!LoadSivrekEE(true, source, eeprom.data())) return false;
  if (!LoadSivrekFlashMap(source, flash)) return false;

  const MapDataStruct& cam = SivrekFlashRecord.Cam;
  NumCam = static_cast<int32_t>(cam.Records);
  const uint16_t count = SivrekEE.PersonalCamPos;
  // Personal positions live in the camera area; without one there are none to read.
  if (count == 0 || !cam.InUse) return true;

  const uint64_t first = uint64_t{cam.Start} + uint64_t{cam.Records} * kRecordSize;
  if (first > UINT32_MAX) return FailFlashMap(flash_texts::kOutsideFlash);
  std::vector<uint8_t> bytes;
  if (!TakeFlashBytes(source, flash, static_cast<uint32_t>(first), count * kRecordSize, bytes)) {
    return false;
  }

  PersonalCamList.resize(count);
  for (uint32_t k = 0; k < count; ++k) {
    KameraPos position{};
    std::copy_n(bytes.begin() + k * kRecordSize, kRecordSize, RecordBytes(position).begin());
    if (GoodLatLon(position.lat, position.lon)) {
      PersonalCamList[static_cast<std::size_t>(NumPC++)] = ::KameraPosToFileRecord(position);
    } else {
      ++NumBadPC;
    }
  }
  return true;
}
