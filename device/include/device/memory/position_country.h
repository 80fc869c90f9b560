// Which country a position lies in, by the country outlines.
#pragma once

#include <span>
#include <string>

// Crossing-number test in double precision, latitude as the vertical axis. Arrays of
// different lengths are read only as far as the shorter one; an empty outline contains
// nothing, and neither NaN nor infinite coordinates lie inside any outline.
bool PointInPoly(float Lat, float Lon, std::span<const float> LatArray,
                 std::span<const float> LonArray);

// The code of the first outline, in search order, that contains the position; "" when
// none does.
std::string GetCountry(float lat, float lon);
