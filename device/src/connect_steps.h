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

// LatestLogg from a unit's stored journal date (two-digit year), corrected for week-number
// rollovers against today. A date that is not a valid calendar date and time of day leaves
// LatestLogg as it is.
void SetLatestLogg(TPathvaneSivrek& device, uint8_t two_digit_year, uint8_t month, uint8_t day,
                   uint8_t hour, uint8_t minute, uint8_t second);

}  // namespace connect_steps
