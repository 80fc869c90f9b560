// The flash content check on an arbitrary image, for either family (the first byte chooses).
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool pathvane = (data[0] & 1) != 0;
  const std::span<const uint8_t> image(data + 1, size - 1);
  fuzz::FuzzDevice d;
  d.device->IsSivrek = !pathvane;
  d.device->IsPathvane = pathvane;
  d.device->flashsize = pathvane ? 2048u * 264u : 0x400000u;
  d.device->CheckFlash(image, false, true);
  return 0;
}
