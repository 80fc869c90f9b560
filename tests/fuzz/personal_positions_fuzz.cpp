// Personal positions read from arbitrary images of both families, then listed, written as a
// record stream and built as a KML document, as a host does with them. The first byte chooses
// the family and the Pathvane position count; for Sivrek the next 128 bytes are the EEPROM image.
// The rest is the flash image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "device/memory/position_text.h"
#include "fuzz_device.h"
#include "platform/memory_stream.h"

namespace {

constexpr size_t kEepromSize = 128;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t choice = data[0];
  fuzz::FuzzDevice d;
  TPathvaneSivrek& device = *d.device;
  bool read = false;
  if ((choice & 1) == 0) {
    if (size < 1 + kEepromSize) return 0;
    device.IsSivrek = true;
    device.flashsize = 0x10000;
    device.eepromsize = kEepromSize;
    device.VerHi = 1;
    device.VerLo = 9;
    read = device.GetPersonalCams(1, std::span(data + 1 + kEepromSize, size - 1 - kEepromSize),
                                  std::span(data + 1, kEepromSize));
  } else {
    device.IsPathvane = true;
    device.IsModel = 3;
    device.flashsize = 540672;
    device.MaxCam = choice >> 1;
    read = device.GetPersonalCams(1, std::span(data + 1, size - 1));
  }
  if (!read && device.NumPC != 0) std::abort();
  if (device.NumPC < 0 || static_cast<size_t>(device.NumPC) > device.PersonalCamList.size()) {
    std::abort();
  }
  for (int32_t k = 0; k < device.NumPC; ++k) {
    DisplayCam(device.PersonalCamList[static_cast<size_t>(k)]);
  }
  std::unique_ptr<platform::MemoryStream> stream;
  device.PersonalCamToStream(stream);
  return 0;
}
