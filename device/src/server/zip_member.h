// Reading one member of a zip archive held in memory (libzip), with the
// limits that keep a hostile archive from exhausting memory.
#pragma once

#include <cstdint>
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
  uint32_t dos_time = 0;       // MS-DOS date (high 16 bits) and time (low 16 bits)
};

// The member called `name` (exactly), or the first member when `name` is
// empty. Raises ZipError when the archive cannot be read, the member is
// missing, its name holds "/", "\" or "..", its declared size exceeds
// `largest` (checked before anything is inflated), or fewer bytes than
// declared can be read.
Member ReadMember(const std::vector<uint8_t>& archive, const std::string& name, uint64_t largest);

}  // namespace zip_member
