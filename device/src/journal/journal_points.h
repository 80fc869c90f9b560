// The forms of a Sivrek journal point: the older 19-byte point with its
// point code, and the point that stands for the trip in progress, both
// brought into the common LogBook form.
#pragma once

#include <cstdint>

#include "device/journal/journal_records.h"
#include "device/protocol/sivrek_structs.h"

// Bit 1 of config_lo: the journal holds 22-byte LogBook points; otherwise
// 19-byte TripbookData points.
bool HasLongJournalPoints(const SIVREK_TYPE& type);

// Position, time and trip meter copied; the low nibble of point_logg_type
// gives Rec and Reason, the high nibble the travel type; no driver.
LogBook ShortPointToLogBook(const TripbookData& point);

// The end point where the trip now in progress would end: the unit's last
// position and time and its journal trip meter.
LogBook TripInProgress(const EEPROM_data& ee);
