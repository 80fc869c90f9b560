// Reading the user's values: numbers, hexadecimal records, files. Malformed values are usage
// errors; files that cannot be read or written are failures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Decimal, or hexadecimal after "0x".
uint32_t ParseUnsigned(const std::string& text, const std::string& what);
double ParseDecimal(const std::string& text, const std::string& what);
// Exactly `count` bytes written as 2 x count hexadecimal digits.
std::vector<uint8_t> ParseHexBytes(const std::string& text, std::size_t count,
                                   const std::string& what);

// The size of the regular file at `path`, from a look that reads nothing; a Failure with its
// FileProblem for a folder, a device, a pipe or a path that cannot be looked at.
std::size_t CheckedFileSize(const std::string& path);
// The whole file, when CheckedFileSize finds it no larger than `largest`; a larger one is a
// Failure (kTooLarge) before anything is read.
std::vector<uint8_t> ReadFileBytes(const std::string& path, std::size_t largest);
void WriteFileBytes(const std::string& path, const uint8_t* data, std::size_t size);

// "0x04D8"-style upper-case hexadecimal with a fixed number of digits, without prefix.
std::string Hex(uint32_t value, int digits);

}  // namespace host
