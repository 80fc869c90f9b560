// Position checks shared by the journal and the flash-content checks.
#pragma once

#include <cmath>

// False for NaN, latitude outside -90..90, longitude outside -180..180, or a
// position within one degree of 0, 0 in both coordinates. Inline: the flash
// check asks it for every record of an image.
inline bool GoodLatLon(float lat, float lon) {
  // NaN fails every comparison, so it is outside.
  const bool inside = lat >= -90.0f && lat <= 90.0f && lon >= -180.0f && lon <= 180.0f;
  return inside && !(std::fabs(lat) < 1.0f && std::fabs(lon) < 1.0f);
}

// Great-circle distance in metres (haversine on a sphere of radius
// 6372797.5 m), computed with the unit software's single-precision rounding
// steps so that results agree to the last bit. Inputs in degrees.
float CalcDistance(float lat1, float lon1, float lat2, float lon2);
