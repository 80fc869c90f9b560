// The largest each file a host reads can be: a file beyond its bound is refused from its size,
// before a byte of it is read.
#pragma once

#include <cstddef>

namespace host {

// The 128 Mbit Sivrek platform's flash (4096 pages of 4096 bytes), the largest of any unit:
// no flash image, and nothing written into a flash, can be longer.
inline constexpr std::size_t kLargestFlashImage = std::size_t{4096} * 4096;
// PEM roots trusted besides the system's (--trust): Debian's whole bundle of about 150 roots
// is some 220 KB.
inline constexpr std::size_t kLargestTrustFile = std::size_t{4} * 1024 * 1024;

}  // namespace host
