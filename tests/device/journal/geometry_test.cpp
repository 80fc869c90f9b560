// Position plausibility and great-circle distance.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "device/journal/journal_geometry.h"

namespace {

struct LatLonCase {
  float lat;
  float lon;
  bool good;
};

class GoodLatLonTest : public ::testing::TestWithParam<LatLonCase> {};

// Prints the position on failure, since the cases have no names.
TEST_P(GoodLatLonTest, Plausibility) {
  const LatLonCase& c = GetParam();
  EXPECT_EQ(GoodLatLon(c.lat, c.lon), c.good) << c.lat << ", " << c.lon;
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Both limits are inclusive: 90 and 180 pass, 90.0001 and 180.0001 do not. A position within one
// degree of zero in both directions is rejected, but one coordinate at 1 is enough: (0.5, 0.5)
// fails while (0.5, 1.0) and (1.0, 0.0) pass. NaN and infinity fail in either place.
INSTANTIATE_TEST_SUITE_P(
    Positions, GoodLatLonTest,
    ::testing::Values(LatLonCase{0.5f, 0.5f, false}, LatLonCase{0.5f, 1.0f, true},
                      LatLonCase{90.0f, 180.0f, true}, LatLonCase{-90.0f, -180.0f, true},
                      LatLonCase{90.0001f, 0.0f, false}, LatLonCase{-90.0001f, 10.0f, false},
                      LatLonCase{10.0f, 180.0001f, false}, LatLonCase{10.0f, -180.0001f, false},
                      LatLonCase{0.0f, 0.0f, false}, LatLonCase{-0.99f, 0.99f, false},
                      LatLonCase{1.0f, 0.0f, true}, LatLonCase{57.7f, 11.97f, true},
                      LatLonCase{kNaN, 11.97f, false}, LatLonCase{57.7f, kNaN, false},
                      LatLonCase{kInf, 11.97f, false}, LatLonCase{57.7f, -kInf, false}));

// The distance written out step by step in single precision, as the unit
// software computes it.
float StepByStep(float lat1, float lon1, float lat2, float lon2) {
  // Pi / 180 rounded to float. The rounding is part of the expected result, so a more exact
  // constant would break the equality test.
  const float k = 0.01745329238474369f;
  const float dlat = lat1 - lat2;
  const float dlon = lon1 - lon2;
  const float dlat_k = dlat * k;
  const float dlon_k = dlon * k;
  // The sine is taken in double and rounded to float before it is squared. Leaving out one of
  // these roundings can change the last bits of the distance.
  const float s1 = static_cast<float>(std::sin(static_cast<double>(dlat_k) / 2));
  const float s2 = static_cast<float>(std::sin(static_cast<double>(dlon_k) / 2));
  const float s1s1 = s1 * s1;
  const float s2s2 = s2 * s2;
  // Both cosines are multiplied in double and rounded once, not one by one.
  const float c = static_cast<float>(std::cos(static_cast<double>(lat1) * static_cast<double>(k)) *
                                     std::cos(static_cast<double>(lat2) * static_cast<double>(k)));
  const double a = static_cast<double>(s1s1) + static_cast<double>(c) * static_cast<double>(s2s2);
  // Holds for a up to 1; above that std::asin returns NaN, so that case is tested apart with a
  // fixed value.
  return static_cast<float>(2 * 6372797.5 * std::asin(std::sqrt(a)));
}

struct DistanceCase {
  std::string name;
  float lat1, lon1, lat2, lon2;
};

class CalcDistanceTest : public ::testing::TestWithParam<DistanceCase> {};

// Compares for exact equality, so a change in the order or precision of the steps shows up even
// when the distance is still about right.
TEST_P(CalcDistanceTest, MatchesSinglePrecisionSteps) {
  const DistanceCase& c = GetParam();
  EXPECT_EQ(CalcDistance(c.lat1, c.lon1, c.lat2, c.lon2),
            StepByStep(c.lat1, c.lon1, c.lat2, c.lon2));
}

// Across the date line the difference is 359 degrees, not 1, but the squared sine of half the
// angle is the same for both, so no wrapping is needed.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CalcDistanceTest,
    ::testing::Values(DistanceCase{"OneDegreeOfLatitude", 57.0f, 12.0f, 58.0f, 12.0f},
                      DistanceCase{"ShortHopNorth", 57.70f, 11.97f, 57.7001f, 11.97f},
                      DistanceCase{"ShortHopEast", 57.70f, 11.97f, 57.70f, 11.9701f},
                      DistanceCase{"GothenburgStockholm", 57.7089f, 11.9746f, 59.3293f, 18.0686f},
                      DistanceCase{"AcrossTheEquator", 1.5f, 30.0f, -2.25f, 31.0f},
                      DistanceCase{"AcrossTheDateLine", 65.0f, 179.5f, 65.0f, -179.5f},
                      DistanceCase{"SouthernHemisphere", -33.86f, 151.21f, -37.81f, 144.96f}),
    [](const auto& param_info) { return param_info.param.name; });

TEST(CalcDistance, SamePointIsExactlyZero) {
  // Equal ends give differences of exactly 0, so no rounding is left that could turn a standstill
  // into a short distance.
  EXPECT_EQ(CalcDistance(57.7f, 11.97f, 57.7f, 11.97f), 0.0f);
  EXPECT_EQ(CalcDistance(-89.9f, -179.9f, -89.9f, -179.9f), 0.0f);
}

TEST(CalcDistance, OneDegreeOfLatitudeIsAbout111226Metres) {
  // 6372797.5 * pi / 180 is about 111226.3 metres, at any latitude.
  EXPECT_NEAR(CalcDistance(57.0f, 12.0f, 58.0f, 12.0f), 111226.0f, 1.0f);
  EXPECT_NEAR(CalcDistance(0.0f, 0.0f, 1.0f, 0.0f), 111226.0f, 1.0f);
}

TEST(CalcDistance, SymmetricInItsEnds) {
  // Exact, because swapping the ends just changes the sign of the differences, which are squared,
  // and the order of the two cosines.
  EXPECT_EQ(CalcDistance(57.7089f, 11.9746f, 59.3293f, 18.0686f),
            CalcDistance(59.3293f, 18.0686f, 57.7089f, 11.9746f));
}

TEST(CalcDistance, HaversineAboveOneGivesTheRadius) {
  // A full turn of latitude and half a turn of longitude: rounding of the
  // single-precision constant leaves the haversine just above 1.
  EXPECT_EQ(CalcDistance(180.0f, 90.0f, -180.0f, -90.0f), 6372797.5f);
}

}  // namespace
