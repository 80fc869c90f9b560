// The Sivrek EEPROM image: loading it from the unit or from a caller's buffer, its check
// bytes, the week-rollover correction of its date, and writing it back.
#include <algorithm>
#include <array>
#include <cstring>

#include "device/pathvane_sivrek.h"
#include "device/protocol/check_byte.h"
#include "device/protocol/week_rollover.h"
#include "platform/clock.h"

namespace {

constexpr size_t kImageSize = sizeof(EEPROM_data);

// Check byte of bytes first..last of `image`.
uint8_t AreaCheck(const uint8_t* image, size_t first, size_t last) {
  return CheckByte(image + first, last - first + 1);
}

}  // namespace

bool TPathvaneSivrek::LoadSivrekEE(bool Checksum) {
  return LoadSivrekEE(Checksum, 0, nullptr);
}

bool TPathvaneSivrek::LoadSivrekEE(bool Checksum, uint8_t source, const uint8_t* buffer) {
  const uint8_t* data = buffer;
  if (source == 0) {
    if (eepromsize < 256) {
      AddSivrekCommand('g');
      AddSivrekChar(0);
      AddSivrekChar(static_cast<uint8_t>(eepromsize));
    } else {
      AddSivrekCommand('u');
      AddSivrek16int(0);
      AddSivrek16int(eepromsize);
    }
    if (!SendCommand()) return false;
    const uint32_t answer = uint32_t{eepromsize} + 1;
    if (ReceiveData(answer) != answer) return false;
    if (!GetSivrekAckNack(true, false, false, InBuffer[eepromsize])) return false;
    data = InBuffer.data();
  } else if (data == nullptr) {
    return false;
  }

  // The unit's bytes, as many as it has (a 512-byte unit keeps its first 256 here); the rest of
  // the image is zero.
  std::array<uint8_t, kImageSize> image{};
  std::memcpy(image.data(), data, std::min<size_t>(eepromsize, kImageSize));
  if (Checksum) {
    if (AreaCheck(image.data(), 0, 30) != image[31]) return false;
    if (AreaCheck(image.data(), 32, 94) != image[95]) return false;
    if ((VerHi != 0 || VerLo > 7) && AreaCheck(image.data(), 96, 126) != image[127]) {
      return false;
    }
  }
  std::memcpy(SivrekEE._byte().data(), image.data(), kImageSize);

  if (UnitYear(SivrekEE.Year) >= 2060 && SivrekEE.Month == 3) Date7168Bug = true;
  CorrectStoredDate(SivrekEE.Year, SivrekEE.Month, SivrekEE.Day, platform::CurrentClock().Today());
  return true;
}

bool TPathvaneSivrek::SaveSivrekEE() {
  const std::span<uint8_t, kImageSize> image = SivrekEE._byte();
  image[31] = AreaCheck(image.data(), 0, 30);
  // Firmware 0.6 and older checks only the first half of the second area.
  image[95] = AreaCheck(image.data(), 32, (VerHi != 0 || VerLo > 6) ? 94 : 62);
  image[127] = AreaCheck(image.data(), 96, 126);
  if (eepromsize >= 256) {
    image[159] = AreaCheck(image.data(), 128, 158);
    image[223] = AreaCheck(image.data(), 160, 222);
    image[255] = AreaCheck(image.data(), 224, 254);
  }
  if (eepromsize < 256) {
    AddSivrekCommand('f');
    AddSivrekChar(0);
    AddSivrekChar(static_cast<uint8_t>(eepromsize));
    AddSivrekData(image.data(), eepromsize);
  } else {
    AddSivrekCommand('t');
    AddSivrek16int(0);
    AddSivrek16int(kImageSize);
    AddSivrekData(image.data(), kImageSize);
  }
  if (!SendCommand()) return false;
  return GetSivrekAckNack(true, false, true, 0);
}
