// The Pathvane EEPROM image (its first 45 bytes): loading it from the unit or from a caller's
// buffer, and writing back its journal part (bytes 16-44).
#include <algorithm>
#include <cstring>
#include <utility>

#include "device/pathvane_sivrek.h"
#include "device/protocol/week_rollover.h"
#include "platform/clock.h"

namespace {

constexpr uint16_t kImageSize = sizeof(PATHVANEEE_STRUCT);
constexpr uint8_t kWrittenStart = 16;
constexpr uint16_t kWrittenSize = kImageSize - kWrittenStart;

}  // namespace

bool TPathvaneSivrek::LoadPathvaneEE() {
  return LoadPathvaneEE(0, nullptr);
}

bool TPathvaneSivrek::LoadPathvaneEE(uint8_t source, const uint8_t* buffer) {
  if (eepromsize == 0) return false;
  const size_t count = std::min<size_t>(eepromsize, kImageSize);
  const uint8_t* data = buffer;
  if (source != 0) {
    if (data == nullptr) return false;
  } else {
    AddPathvaneCommand('J');
    const int32_t answer = int32_t{eepromsize} + 1;
    // Only this exchange decides, not a failure left in Error by earlier work.
    if (!SendPathvaneCommand() || GetPathvaneAnswer(answer) != answer) {
      Error = -4;
      ErrorString = "Kan ej läsa eeprom";
      return false;
    }
    data = InBuffer.data();
  }
  const std::span<uint8_t, kImageSize> image = RecordBytes(PathvaneEE);
  std::memcpy(image.data(), data, count);
  std::swap(image[4], image[5]);  // Year is stored most significant byte first
  CorrectStoredDate(PathvaneEE.LastYear, PathvaneEE.LastMonth, PathvaneEE.LastDay,
                    platform::CurrentClock().Today());
  return true;
}

bool TPathvaneSivrek::SavePathvaneEE() {
  if (!SetPathvaneBlockSize(kWrittenSize)) return false;
  AddPathvaneCommand('I');
  AddPathvaneByte(kWrittenStart);
  AddPathvaneData(RecordBytes(PathvaneEE).data() + kWrittenStart, kWrittenSize);
  if (!SendPathvaneCommand() || GetPathvaneAnswer(1) != 1) {
    Error = -6;
    ErrorString = "Kan ej skriva data till eeprom";
    return false;
  }
  return true;
}
