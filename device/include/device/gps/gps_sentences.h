// Pure helpers for NMEA 0183 sentences and GPS update intervals, shared by the GPS operations of
// the device object.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace gps_sentences {

// XOR of every character after the first ("$") up to, not including, the first "*" (or the end).
uint8_t Checksum(std::string_view sentence);
// The sentence as it goes on the wire: sentence + "*" + two upper-case hex digits + CR LF.
std::string Framed(std::string_view sentence);
// Whether the checksum field of a received sentence (without line end) matches its characters.
// A sentence without "*", with fewer than two characters after it, or with characters there that
// are not hexadecimal digits does not match.
bool ChecksumMatches(std::string_view sentence);
// A measured interval in ms snapped to the receivers' standard intervals (100, 200, 500, 1000,
// 2000); 50 ms and less stays as measured.
int32_t RoundedUpdateRate(int32_t measured_ms);
// A field that must hold a decimal number: digits only, fitting 32 bits.
std::optional<uint32_t> DecimalField(std::string_view field);
// 8-bit characters (Latin-1) as UTF-8 text for display.
std::string Latin1ToUtf8(std::string_view bytes);

}  // namespace gps_sentences
