// Speed codes, weekday bits and bearing bits of the position and speed records.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "device/memory/position_records.h"

// km/h for each 4-bit speed code; 255 means no speed.
inline constexpr std::array<uint16_t, 16> SpeedCodeTable = {5,  10, 15, 20,  30,  40,  50,  60,
                                                            70, 80, 90, 100, 110, 120, 130, 255};

// The table entry for the low four bits of data.
uint16_t DecodeSpeedbits(uint8_t data);

// "Måndag" … "Söndag" for a single day bit (1 = Monday … 64 = Sunday), else "okänd".
std::string SpeedTypeWeekday(uint8_t day_bits);

// The twelve data bytes of a unit's answer to a speed-type question (the status byte
// that follows them is not included): the reported speed, weekday bits, hour, minute,
// then a speed record.
SpeedTypeStruct SpeedTypeFromAnswer(std::span<const uint8_t, 12> answer);

// Bearing bits: bit 0 north, bit 1 east, bit 2 south, bit 3 west; higher bits are ignored.
// "nord", "nordöst", … or "ogiltig" for a combination that is not a heading.
std::string BearingBitsToName(uint8_t Bearing);
// 0, 45, … 315, or -1 for an invalid combination.
float BearingToDegrees(uint8_t charbear);
// The heading divided by 45° (0 to 7); 0 for an invalid combination.
uint8_t GetXmlBearing(uint8_t b);
