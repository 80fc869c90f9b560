// Fields of a "DB" line of "sivrek.txt" shared by the database list and the check of the
// areas installed in a unit: which lines this system understands and is made for, the database
// name and the required flash area types that follow it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "device/sivrek_structs.h"

namespace database_line {

// Format versions up to 6.2 are understood.
bool FormatUnderstood(uint8_t major, uint8_t minor);

// The line's unit bytes (b3 ... b7) name this unit's options and firmware version.
bool MadeFor(const SIVREK_TYPE& unit, uint8_t config_hi, uint8_t config_lo, uint8_t software_config,
             uint8_t ver_hi, uint8_t ver_lo);

// What follows the seven header bytes, trimmed: "name areas [id]".
struct Tail {
  std::string name;                  // the database file name
  std::array<uint8_t, 256> areas{};  // 1 for every required flash area type
  std::string rest;                  // after the area pairs, trimmed (the name id)
};

// Splits the trimmed text after the header. The name ends at the first blank or tab; the area
// types are hexadecimal pairs written together right after that blank. A pair that is not
// hexadecimal raises ConvertError, as SivrekTxtByte does.
Tail ReadTail(const std::string& text);

}  // namespace database_line
