// Country outlines for the country lookup: closed polygons, each as two parallel
// arrays of latitudes and longitudes (degrees) with the first point repeated as the
// last. They overlap along borders and coasts; the lookup searches them in this order
// and the first that contains a point gives its two-letter code.
#pragma once

#include <array>
#include <cstddef>
#include <span>

struct CountryOutline {
  const char* Code;
  std::span<const float> Lat;
  std::span<const float> Lon;
};

inline constexpr std::size_t kCountryOutlineCount = 13;

// In search order: se, ax, dk, fi, no, ae, de, br, ee, lv, lt, fo, is.
const std::array<CountryOutline, kCountryOutlineCount>& CountryOutlines();
