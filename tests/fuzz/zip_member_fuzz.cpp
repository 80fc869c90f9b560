// Database archives from the web server: one member read out of arbitrary bytes, and the
// member's MS-DOS date turned into a date-time.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "platform/datetime.h"
#include "server/zip_member.h"

namespace {

constexpr uint64_t kLargest = 16u << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> archive(data, data + size);
  uint32_t dos_time = 0;
  try {
    const zip_member::Member member = zip_member::ReadMember(archive, "", kLargest);
    dos_time = member.dos_time;
  } catch (const zip_member::ZipError&) {
    if (size >= 4)
      dos_time = uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 |
                 uint32_t{data[3]} << 24;
  }
  try {
    TPathvaneSivrek::ZipFileDateToDateTime(dos_time);
  } catch (const std::exception&) {
    // Impossible dates are refused by raising.
  }
  return 0;
}
