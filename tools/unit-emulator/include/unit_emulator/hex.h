// Hexadecimal byte strings for scripts and logs ("0D0A", upper case).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tools::unit_emulator {

std::string FormatHex(std::span<const uint8_t> bytes);
// Pairs of hexadecimal digits, either case; nothing when malformed.
std::optional<std::vector<uint8_t>> ParseHex(std::string_view text);

}  // namespace tools::unit_emulator
