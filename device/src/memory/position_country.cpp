/*
 * Finds the code of the first outline that contains a position, by casting a ray from the position
 * and counting the edges it crosses; a position inside no outline gives an empty string.
 */
#include "device/memory/position_country.h"

#include <algorithm>
#include <cstddef>

#include "device/memory/country_outlines.h"

bool PointInPoly(float Lat, float Lon, std::span<const float> LatArray,
                 std::span<const float> LonArray) {
  const std::size_t n = std::min(LatArray.size(), LonArray.size());
  const double lat = Lat;
  const double lon = Lon;
  bool inside = false;
  if (n == 0) return inside;
  std::size_t j = n - 1;
  for (std::size_t i = 0; i < n; j = i++) {
    const double lat_i = LatArray[i];
    const double lat_j = LatArray[j];
    // An edge owns its lower end but not its upper one, so a border running on through a vertex
    // counts once, and a horizontal edge is skipped, which keeps the divisor below from being
    // zero.
    if ((lat_i <= lat && lat < lat_j) || (lat_j <= lat && lat < lat_i)) {
      const double lon_i = LonArray[i];
      const double lon_j = LonArray[j];
      const double x = (lon_j - lon_i) * (lat - lat_i) / (lat_j - lat_i) + lon_i;
      if (lon < x) inside = !inside;
    }
  }
  return inside;
}

std::string GetCountry(float lat, float lon) {
  for (const CountryOutline& outline : CountryOutlines()) {
    if (PointInPoly(lat, lon, outline.Lat, outline.Lon)) return outline.Code;
  }
  return {};
}
