// Database archives from the web server: one member read out of arbitrary bytes, the raw
// date and time of a member's local header found through the archive's directory, and the
// member's MS-DOS date turned into a date-time.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "platform/datetime.h"
#include "server/zip_member.h"

namespace {

constexpr uint64_t kLargest = 16u << 20;

void Convert(uint32_t dos_time) {
  try {
    TPathvaneSivrek::ZipFileDateToDateTime(dos_time);
  } catch (const platform::DateError&) {
    // Impossible dates are refused by raising.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> archive(data, data + size);
  try {
    const zip_member::Member member = zip_member::ReadMember(archive, "", kLargest);
    Convert(member.dos_time);
  } catch (const zip_member::ZipError&) {
    if (size >= 4) {
      Convert(uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 |
              uint32_t{data[3]} << 24);
    }
  }
  // The hand-read headers on their own, also where libzip gives up; the last byte picks
  // which directory entry.
  const uint64_t index = size > 0 ? data[size - 1] % 4 : 0;
  try {
    const zip_member::LocalHeaderTime local =
        zip_member::ReadLocalHeaderTime(std::span<const uint8_t>(data, size), index);
    Convert(local.dos_time);
  } catch (const zip_member::ZipError&) {
    // Directories and headers outside the bytes are refused by raising.
  }
  return 0;
}
