// Catalogue text from the web server: the body split into lines and cleaned, searched for keys,
// its hexadecimal fields and firmware-list lines decoded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/base/convert_error.h"
#include "fuzz_device.h"
#include "server/server_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> body(data, data + size);
  fuzz::FuzzDevice d;
  TPathvaneSivrek& device = *d.device;
  device.sivrektxt = server_text::BodyLines(body);
  TPathvaneSivrek::CleanStringList(device.sivrektxt);
  device.SivrekTxtComplete();
  for (const char* key : {"MIN_VER", "CURRENT_VER", "DB", "DBX"}) {
    int32_t line = 0;
    std::string found;
    while (device.FindInSivrekTxt(key, line, found)) {
      int32_t index = 0;
      try {
        while (true) TPathvaneSivrek::SivrekTxtByte(index, found);
      } catch (const ConvertError&) {
        // The end of the field, or a pair that is not hexadecimal.
      }
    }
  }
  if (device.sivrektxt) {
    for (const std::string& line : *device.sivrektxt) {
      uint8_t hi = 0, lo = 0, hw = 0;
      uint64_t serial = 0;
      std::string file;
      TPathvaneSivrek::DecodeLine(line, hi, lo, hw, serial, file);
    }
  }
  return 0;
}
