// The empty personal-position slots a database installation reserves on a Sivrek unit with
// speed cameras: an unsigned 16-bit count, as InstallDatabase takes it.
#pragma once

#include <cstdint>
#include <string>

namespace host {

inline constexpr uint32_t kMaxReservedSlots = 0xFFFF;

// `text` as a slot count (decimal, or hexadecimal after "0x"); empty is 0. UsageError, naming
// `what`, for a malformed count or one above kMaxReservedSlots.
uint16_t ParseReservedSlots(const std::string& text, const std::string& what);

}  // namespace host
