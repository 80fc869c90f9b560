// A unit's EEPROM image field by field, under the unit's own field names, as both hosts show it:
// numbers, unit floats as the shortest decimal that reads back as the same float, the speed
// limits as an array and the build kind as its character.
#pragma once

#include <nlohmann/json.hpp>

#include "device/pathvane_sivrek.h"

namespace host {

nlohmann::ordered_json SivrekEepromFields(const EEPROM_data& e);
nlohmann::ordered_json PathvaneEepromFields(const PATHVANEEE_STRUCT& e);

}  // namespace host
