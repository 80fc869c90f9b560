// The stages of Connect, one file each: the Sivrek probe and identification, the Pathvane probe
// and identification, and the journal date both families report.
#pragma once

#include <cstdint>

class TPathvaneSivrek;

namespace connect_steps {

// Probes for a Sivrek unit with command a and fills the identification fields. False with
// SivrekAttachError set (-99: command a could not be sent; -1: no valid answer or no EEPROM
// image) and Error 0; the port stays open for the next probe.
bool IdentifySivrek(TPathvaneSivrek& device, bool ignore_old_errors);

// Probes for a Pathvane unit with command A (behind the FTDI bridge only when
// `look_for_old_pathvane`) and fills the identification fields. False with PathvaneAttachError
// set, the port closed and Error -4.
bool IdentifyPathvane(TPathvaneSivrek& device, bool look_for_old_pathvane);

// The fields a SIVREK_TYPE record in Sivrek_Type gives: options, geometry and version numbers.
void ApplySivrekType(TPathvaneSivrek& device);
// Model, name and version texts of a Sivrek unit (the build kind comes from SivrekEE).
void ApplySivrekModel(TPathvaneSivrek& device);

// The fields a D18 record in Pathvane_Type gives; the memory geometry is set apart.
void ApplyPathvaneType(TPathvaneSivrek& device);
// The AT45DB041 of the current model.
void SetCurrentPathvaneMemory(TPathvaneSivrek& device);
// The I2C EEPROM of the older models by its type code (1: 24FC256, 2: 24FC512), and the model.
void SetOlderPathvaneMemory(TPathvaneSivrek& device, uint8_t memory_type);
// MaxCam and GPS talk from the geometry and version; no EEPROM yet.
void ApplyPathvaneGeometry(TPathvaneSivrek& device);
// Firmware after 2.4 has a 128-byte EEPROM: sets its size and returns true.
bool SetPathvaneEepromSize(TPathvaneSivrek& device);
// Name and version texts of a Pathvane unit.
void ApplyPathvaneVersion(TPathvaneSivrek& device);

// LatestLogg from a unit's stored journal date (two-digit year), corrected for week-number
// rollovers against today. A date that is not a valid calendar date and time of day leaves
// LatestLogg as it is.
void SetLatestLogg(TPathvaneSivrek& device, uint8_t two_digit_year, uint8_t month, uint8_t day,
                   uint8_t hour, uint8_t minute, uint8_t second);

}  // namespace connect_steps
