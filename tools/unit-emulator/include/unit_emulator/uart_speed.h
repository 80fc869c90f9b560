// Two ends of a UART line at different speeds: what one sends reaches the other garbled.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tools::unit_emulator {

// Whether two UART speeds agree well enough for bytes to pass (within 3 %).
bool SpeedsAgree(uint32_t a, uint32_t b);
// The bytes as the host's UART makes them out at a speed that does not agree: never text.
std::vector<uint8_t> Garbled(std::span<const uint8_t> bytes);

}  // namespace tools::unit_emulator
