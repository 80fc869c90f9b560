// Describing a unit from its identification record alone, for work on images of a unit that is
// not connected: identity, geometry and options are set as Connect sets them for that record,
// without any of its EEPROM steps. The object is not marked connected.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "device/protocol/pathvane_structs.h"
#include "device/protocol/sivrek_structs.h"

class TPathvaneSivrek;

// The I2C EEPROM types of the two older Pathvane models (their type codes at flash byte 5).
enum class OlderPathvaneMemory : uint8_t { k24FC256 = 1, k24FC512 = 2 };

// A Sivrek unit whose command a answered `id`.
void DescribeSivrekUnit(TPathvaneSivrek& device, const SIVREK_TYPE& id);

// A Pathvane unit whose command B answered the 18 bytes `received` (the year most significant
// byte first, as on the wire). Without `older_memory` the current model, with it one of the two
// older models behind the FTDI bridge.
void DescribePathvaneUnit(TPathvaneSivrek& device, std::span<const uint8_t, sizeof(D18)> received,
                          std::optional<OlderPathvaneMemory> older_memory);
