// Files the emulator is handed (--flash, --eeprom, --replay): their kind and size are looked at
// before anything is read, so that a directory, a device such as /dev/zero or a file far too
// large is refused in one line instead of read without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tools::unit_emulator {

// The longest session trace the player takes: a whole 16 MiB flash written and read back, each
// byte as two hexadecimal digits, with room for the lines around them.
inline constexpr std::size_t kLargestTrace = std::size_t{256} * 1024 * 1024;

// Reads `path` whole when it is a regular file of at most `largest` bytes. Otherwise leaves
// `bytes` empty, and `problem` says why in a few words ("a directory", "not a regular file",
// "20000000 bytes, more than 16777216").
bool ReadInputFile(const std::string& path, std::size_t largest, std::vector<uint8_t>& bytes,
                   std::string& problem);

}  // namespace tools::unit_emulator
