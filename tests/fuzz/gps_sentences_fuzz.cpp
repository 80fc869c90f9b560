// NMEA sentence helpers on arbitrary text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "device/gps/gps_sentences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  gps_sentences::Checksum(text);
  gps_sentences::ChecksumMatches(text);
  gps_sentences::DecimalField(text);
  gps_sentences::Latin1ToUtf8(text);
  // A sentence framed by us always carries a matching checksum.
  const std::string framed = gps_sentences::Framed(text);
  if (!text.empty() && text[0] == '$' && text.find('*') == std::string_view::npos &&
      !gps_sentences::ChecksumMatches(framed.substr(0, framed.size() - 2))) {
    std::abort();
  }
  return 0;
}
