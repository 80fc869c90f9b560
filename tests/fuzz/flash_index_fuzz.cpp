// The flash index of a Sivrek unit read from an arbitrary image, quietly and with the listing.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> image(data, size);
  for (const bool verbose : {false, true}) {
    fuzz::FuzzDevice d;
    d.device->IsSivrek = true;
    d.device->flashsize = 0x400000;
    d.device->LoadSivrekFlashMap(1, image, verbose);
  }
  return 0;
}
