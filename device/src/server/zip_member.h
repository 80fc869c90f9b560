// Reading one member of a zip archive held in memory (libzip), with the
// limits that keep a hostile archive from exhausting memory. The member's
// modification time is read from its local header by hand: libzip gives only
// the central directory's time, already normalised through mktime.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "device/base/device_error.h"

namespace zip_member {

// The archive cannot be opened, the member is missing, refused or damaged.
class ZipError : public DeviceError {
 public:
  explicit ZipError(const std::string& message) : DeviceError("ZipError", message) {}
};

struct Member {
  std::string name;
  std::vector<uint8_t> bytes;  // the whole member as the header declares it
  uint64_t declared_size = 0;  // uncompressed size from the archive's directory
  // Raw MS-DOS date (high 16 bits) and time (low 16 bits) of the local header,
  // unchecked: it may name no real date or time.
  uint32_t dos_time = 0;
};

// The member called `name` (exactly), or the first member when `name` is
// empty. Raises ZipError when the archive cannot be read, the member is
// missing, its name holds "/", "\" or "..", its declared size exceeds
// `largest` (checked before anything is inflated), or fewer bytes than
// declared can be read. The member's CRC-32 is not checked.
Member ReadMember(const std::vector<uint8_t>& archive, const std::string& name, uint64_t largest);

struct LocalHeaderTime {
  std::string name;       // the member's name as the central directory gives it
  uint32_t dos_time = 0;  // as Member::dos_time
};

// The raw date and time in the local header of the member that the central
// directory lists at `index` (from 0), found through the end-of-directory
// record (zip64 too) and the directory entry's header offset. Raises ZipError
// when any of these records is missing or lies outside `archive`.
LocalHeaderTime ReadLocalHeaderTime(std::span<const uint8_t> archive, uint64_t index);

}  // namespace zip_member
