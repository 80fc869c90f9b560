// Position checks shared by the journal and the flash-content checks.
#pragma once

// False for NaN, latitude outside -90..90, longitude outside -180..180, or a
// position within one degree of 0, 0 in both coordinates.
bool GoodLatLon(float lat, float lon);

// Great-circle distance in metres (haversine on a sphere of radius
// 6372797.5 m), computed with the unit software's single-precision rounding
// steps so that results agree to the last bit. Inputs in degrees.
float CalcDistance(float lat1, float lon1, float lat2, float lon2);
