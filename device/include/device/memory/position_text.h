// One-line texts of positions.
#pragma once

#include <string>

#include "device/memory/position_records.h"

// Fixed-point with five decimals, rounded to at most eight significant digits, with "."
// as the decimal separator whatever the process locale: 59.33 -> "59.33000".
// NaN and infinities are written "NAN", "INF" and "-INF".
std::string FormatCoordinate(double value);

// "Lat: … Lon: … hastighet: … riktning: … Landkod: …", the country found from the
// coordinates (the stored CountryCode is not used).
std::string DisplayCam(const FileRecord& CamPos);
std::string DisplayCam(const KameraPos& CamPos);
