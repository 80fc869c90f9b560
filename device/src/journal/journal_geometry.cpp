#include "device/journal/journal_geometry.h"

#include <cmath>

namespace {

constexpr double kEarthRadius = 6372797.5;  // metres
// pi/180 as the units store it: a single-precision constant.
constexpr float kDegreesToRadians = 0.01745329238474369f;

// sin of half an angle difference given in degrees; the product with the
// constant and the sine are both rounded to single precision.
float HalfAngleSine(float delta_degrees) {
  const float radians = delta_degrees * kDegreesToRadians;
  return static_cast<float>(std::sin(static_cast<double>(radians) / 2.0));
}

}  // namespace

float CalcDistance(float lat1, float lon1, float lat2, float lon2) {
  const float delta_lat = lat1 - lat2;
  const float delta_lon = lon1 - lon2;
  if (delta_lat == 0.0f && delta_lon == 0.0f) return 0.0f;
  const float s1 = HalfAngleSine(delta_lat);
  const float s2 = HalfAngleSine(delta_lon);
  const double k = static_cast<double>(kDegreesToRadians);
  const auto c = static_cast<float>(std::cos(static_cast<double>(lat1) * k) *
                                    std::cos(static_cast<double>(lat2) * k));
  const float s1_squared = s1 * s1;
  const float s2_squared = s2 * s2;
  const double a =
      static_cast<double>(s1_squared) + static_cast<double>(c) * static_cast<double>(s2_squared);
  // Rounding near antipodal points, or implausible inputs, can leave the
  // haversine outside the arcsine's domain.
  if (a < 0.0) return static_cast<float>(kEarthRadius);
  const double root = std::sqrt(a);
  if (root > 1.0) return static_cast<float>(kEarthRadius);
  return static_cast<float>(2.0 * kEarthRadius * std::asin(root));
}
