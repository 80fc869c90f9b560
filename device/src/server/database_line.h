// Fields of a "DB" line of "sivrek.txt" shared by the database list and the check of the
// areas installed in a unit: which lines this system understands and is made for, the database
// name and the required flash area types that follow it.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "device/protocol/sivrek_structs.h"

namespace database_line {

// Format versions up to 6.2 are understood.
bool FormatUnderstood(uint8_t major, uint8_t minor);

// The line's unit bytes (b3 ... b7) name this unit's options and firmware version.
bool MadeFor(const SIVREK_TYPE& unit, uint8_t config_hi, uint8_t config_lo, uint8_t software_config,
             uint8_t ver_hi, uint8_t ver_lo);

// What follows the seven header bytes, trimmed: "name areas [id]", split at the first blank or
// tab. A line that ends with its name has no areas.
void SplitName(const std::string& text, std::string& name, std::string& after);

// The required flash area types at the start of `text`: hexadecimal pairs written together, up
// to a blank, a tab or the end (1 for every type named). `rest` is what follows them, trimmed
// (the name id). A pair that is not hexadecimal raises ConvertError, as SivrekTxtByte does.
std::array<uint8_t, 256> ReadAreas(const std::string& text, std::string& rest);

}  // namespace database_line
