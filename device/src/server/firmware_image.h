// The firmware image formats offered on the maker's web server and the unit
// descriptions sent to the maker's service.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "device/protocol/sivrek_structs.h"

namespace firmware_image {

// Sivrek: the program (its last byte the XOR of the others) and a 128-byte
// trailer holding the description.
inline constexpr std::size_t kSivrekSmallProgram = 65536;   // HW_Ver 0
inline constexpr std::size_t kSivrekLargeProgram = 246784;  // other hardware
inline constexpr std::size_t kSivrekTrailer = 128;
inline constexpr std::size_t kSivrekLargestFile = kSivrekLargeProgram + kSivrekTrailer;

// Pathvane: a 16-byte header (byte 9 the hardware id) and the 16-bit sum of
// bytes 0-24271 in bytes 24272-24273, least significant first.
inline constexpr std::size_t kPathvaneImageSize = 24274;
inline constexpr std::size_t kPathvaneHeaderSize = 16;

std::size_t SivrekProgramLength(uint8_t hw_ver);
// Whether a downloaded file of `length` bytes may be a firmware for hardware
// `hw_ver`: 65664 bytes for 0, 246912 for 3, otherwise more than the trailer
// and at most 246912.
bool SivrekFileLengthOk(uint8_t hw_ver, std::size_t length);
// The XOR of bytes 0 .. length-2 equals byte length-1.
bool SivrekXorOk(std::span<const uint8_t> program);
// The one rule for a Sivrek firmware file, which the list applies to what it offers and the
// installation to what it programs: empty when the file `name` fits hardware `hw_ver` (the
// length rule, and the whole program with its XOR byte), else why not, as the user reads it.
std::string SivrekFileProblem(uint8_t hw_ver, std::span<const uint8_t> file,
                              const std::string& name);
// The text for a program whose XOR byte does not match.
std::string SivrekSumProblem(const std::string& name);
// The trailer text: from length-128 up to the first 0 byte.
std::string SivrekDescription(std::span<const uint8_t> file);

// Whether the first kPathvaneImageSize bytes of a downloaded file are an
// image for `hardware_id`: its sum and hardware id decide. A shorter file
// fails.
bool PathvaneImageOk(std::span<const uint8_t> image, uint8_t hardware_id);

// Six upper-case hex digits: config_hi, config_lo (bit 0 set for HW_Ver 0),
// software_config.
std::string SivrekHardwareText(const SIVREK_TYPE& type);
// Sixteen upper-case hex digits.
std::string UnitIdText(uint64_t serial);

}  // namespace firmware_image
