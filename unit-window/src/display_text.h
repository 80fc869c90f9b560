// How the window writes the library's values, in one form on every page: dates as the journal
// shows them, positions with a decimal comma and degrees, speeds with their unit, countries and
// travel types and the unit's options in words.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "platform/datetime.h"

class TPathvaneSivrek;

namespace unit_window {

// "2026-05-01 10:00" (the value's own zone; the library's journal times are local).
QString MinuteText(TDateTime value);
// The unit's latest journal entry in local time (the unit keeps it in UTC); "ingen" when the
// unit has none.
QString LatestJournalText(const TPathvaneSivrek& unit);
// The unit's memory type ("32Mbit", "24FC512", …); "okänd" when identification could not tell.
QString MemoryText(const TPathvaneSivrek& unit);
// "57,70000° N" and "11,97000° Ö" (S and V below zero); empty for NaN.
QString LatitudeText(double degrees);
QString LongitudeText(double degrees);
// "57,70000° N, 11,97000° Ö".
QString PositionText(double lat, double lon);
// "90 km/h".
QString SpeedText(unsigned km_per_hour);
// The Swedish name of a country of the library's outlines ("se" -> "Sverige"); another code as
// it stands, "okänt" for none.
QString CountryName(const std::string& code);
// A leg's travel type: "passagepunkt" for a leg begun at a passage point, "ingen vald" for 0,
// else "typ N" (the units' own numbers; the driver's choice has no name in the unit).
QString TravelTypeText(uint8_t type);
// The unit's options, comma-separated ("Körjournal, Kamera, ..."); "inga" when it has none.
QString OptionsText(const TPathvaneSivrek& unit);

}  // namespace unit_window
