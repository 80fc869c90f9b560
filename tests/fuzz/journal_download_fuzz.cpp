// The journal downloaded from arbitrary flash and EEPROM images, for both families and both
// Sivrek point sizes. The first byte chooses the unit and IncludeAll, the next 128 bytes are
// the EEPROM image and the rest is the flash image.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_device.h"

namespace {

constexpr size_t kEepromSize = 128;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + kEepromSize) return 0;
  const uint8_t choice = data[0];
  const std::span<const uint8_t> eeprom(data + 1, kEepromSize);
  const std::span<const uint8_t> flash(data + 1 + kEepromSize, size - 1 - kEepromSize);
  fuzz::FuzzDevice d;
  TPathvaneSivrek& device = *d.device;
  device.IsTripbook = true;
  device.eepromsize = kEepromSize;
  if ((choice & 1) == 0) {
    device.IsSivrek = true;
    device.Sivrek_Type.config_lo.SetBit(1, (choice & 2) != 0);
    device.VerHi = 1;
    device.VerLo = 9;
    device.flashsize = 0x40000;
  } else {
    device.IsPathvane = true;
    device.flashsize = 2048u * 264u;
  }
  device.DownloadTripbook((choice & 4) != 0, 1, flash, eeprom);
  return 0;
}
