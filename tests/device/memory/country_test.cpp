/*
 * Checks the country outlines and the lookup that turns a latitude and longitude into a two-letter
 * code. A table pins down the order, size and bounds of the outlines, PointInPoly is tried on a
 * plain square, and GetCountry is tried on places inside, between and outside the outlines. Order
 * matters throughout: some outlines overlap and the earlier one decides, so kOutlineTable lists
 * the codes in search order. A position outside all outlines gives an empty string.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "device/memory/country_outlines.h"
#include "device/memory/position_country.h"

namespace {

// Looks an outline up by its code instead of its index, so the tests using it do not depend on the
// search order. An unknown code throws, which fails the test instead of leaving it without an
// outline.
const CountryOutline& Outline(const std::string& code) {
  for (const auto& o : CountryOutlines()) {
    if (code == o.Code) return o;
  }
  throw std::runtime_error("no outline " + code);
}

struct OutlineCase {
  const char* code;
  // Counts the closing point, which repeats the first one: the four-cornered "fo" therefore has 5.
  std::size_t points;
  // Rounded to three decimals and compared with a tolerance, unlike the first point below, which
  // must match exactly as a float.
  double lat_min, lat_max, lon_min, lon_max;
  float first_lat, first_lon;
};

// The row order is itself tested: moving "ax" before "se", for example, would change the answer
// wherever the two overlap.
constexpr std::array<OutlineCase, 13> kOutlineTable = {{
    {"se", 209, 55.305, 69.060, 10.640, 24.173, 55.5856f, 12.8636f},
    {"ax", 15, 59.697, 60.768, 19.197, 21.340, 60.1773f, 19.1970f},
    {"dk", 47, 54.489, 58.149, 7.193, 15.463, 55.6188f, 12.8607f},
    {"fi", 891, 59.498, 70.092, 20.492, 31.587, 59.7021f, 21.2469f},
    {"no", 240, 57.758, 72.000, 2.483, 32.623, 58.8896f, 10.6432f},
    {"ae", 111, 22.497, 26.079, 51.519, 56.428, 24.1370f, 51.6055f},
    {"de", 2223, 47.275, 55.126, 5.871, 14.999, 54.0243f, 14.2754f},
    {"br", 858, -33.749, 5.252, -73.966, -32.135, -33.7472f, -53.0906f},
    {"ee", 214, 57.509, 59.855, 21.432, 28.210, 57.8756f, 24.3518f},
    {"lv", 328, 55.677, 58.086, 20.053, 28.252, 57.8753f, 24.3542f},
    {"lt", 180, 53.896, 56.444, 20.945, 26.841, 56.0811f, 21.0584f},
    {"fo", 5, 61.209, 62.534, -7.970, -5.664, 61.4531f, -5.6644f},
    {"is", 5, 62.804, 68.131, -26.055, -12.233, 65.8909f, -26.0548f},
}};

TEST(CountryOutlines, AreSearchedInTheTableOrder) {
  // Has to stop the test on a mismatch, because the loop indexes both tables up to the same size.
  ASSERT_EQ(CountryOutlines().size(), kOutlineTable.size());
  for (std::size_t i = 0; i < kOutlineTable.size(); ++i) {
    EXPECT_STREQ(CountryOutlines()[i].Code, kOutlineTable[i].code);
  }
}

class OutlineShapeTest : public testing::TestWithParam<OutlineCase> {};

TEST_P(OutlineShapeTest, PointsBoundsAndFirstPoint) {
  const auto& c = GetParam();
  const CountryOutline& o = Outline(c.code);
  // Both sizes are asserted, not just expected, since the loop at the end reads Lat and Lon up to
  // c.points.
  ASSERT_EQ(o.Lat.size(), c.points);
  ASSERT_EQ(o.Lon.size(), c.points);
  EXPECT_EQ(o.Lat.front(), c.first_lat);
  EXPECT_EQ(o.Lon.front(), c.first_lon);
  EXPECT_EQ(o.Lat.back(), o.Lat.front()) << "closed";
  EXPECT_EQ(o.Lon.back(), o.Lon.front()) << "closed";
  const auto [lat_min, lat_max] = std::ranges::minmax(o.Lat);
  const auto [lon_min, lon_max] = std::ranges::minmax(o.Lon);
  // 5e-4 is half a unit in the third decimal, just the rounding of the table. For "fo" the
  // smallest latitude is 61.2088 against 61.209 in the table, a difference of 0.0002.
  EXPECT_NEAR(lat_min, c.lat_min, 5e-4);
  EXPECT_NEAR(lat_max, c.lat_max, 5e-4);
  EXPECT_NEAR(lon_min, c.lon_min, 5e-4);
  EXPECT_NEAR(lon_max, c.lon_max, 5e-4);
  // Compares direct neighbours only, where a repeat would make an edge of zero length. The closing
  // point equals the first one but is not next to it, so it passes.
  for (std::size_t i = 1; i < c.points; ++i) {
    EXPECT_FALSE(o.Lat[i] == o.Lat[i - 1] && o.Lon[i] == o.Lon[i - 1]) << "repeated point " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OutlineShapeTest, testing::ValuesIn(kOutlineTable),
                         [](const auto& param_info) { return std::string(param_info.param.code); });

// Outlines this small can be compared in full: four corners, then the first one again to close the
// shape.
TEST(CountryOutlines, SmallOutlinesAreTheGivenQuadrilaterals) {
  const CountryOutline& fo = Outline("fo");
  EXPECT_EQ(std::vector<float>(fo.Lat.begin(), fo.Lat.end()),
            (std::vector<float>{61.4531f, 62.5342f, 62.2598f, 61.2088f, 61.4531f}));
  EXPECT_EQ(std::vector<float>(fo.Lon.begin(), fo.Lon.end()),
            (std::vector<float>{-5.6644f, -6.3292f, -7.9701f, -7.1704f, -5.6644f}));
  const CountryOutline& is = Outline("is");
  EXPECT_EQ(std::vector<float>(is.Lat.begin(), is.Lat.end()),
            (std::vector<float>{65.8909f, 62.8039f, 64.7391f, 68.1305f, 65.8909f}));
  EXPECT_EQ(std::vector<float>(is.Lon.begin(), is.Lon.end()),
            (std::vector<float>{-26.0548f, -21.3032f, -12.2333f, -15.9623f, -26.0548f}));
}

struct PlaceCase {
  float lat, lon;
  // Empty where no outline contains the place.
  const char* code;
};

class GetCountryTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(GetCountryTest, GivesTheCode) {
  EXPECT_EQ(GetCountry(GetParam().lat, GetParam().lon), GetParam().code)
      << GetParam().lat << ", " << GetParam().lon;
}

INSTANTIATE_TEST_SUITE_P(KnownPlaces, GetCountryTest,
                         testing::Values(
                             // Stockholm, Mariehamn, Reykjavík, Tórshavn, the open North Sea.
                             PlaceCase{59.33f, 18.07f, "se"}, PlaceCase{60.1f, 19.9f, "ax"},
                             PlaceCase{64.1f, -21.9f, "is"}, PlaceCase{62.0f, -6.8f, "fo"},
                             PlaceCase{55.0f, 5.0f, ""},
                             // Where outlines overlap the earlier one decides.
                             PlaceCase{59.85f, 19.6f, "se"}, PlaceCase{54.55f, 11.35f, "dk"},
                             PlaceCase{63.1f, 20.55f, "se"},
                             // Towns of every country, some near a land border.
                             PlaceCase{55.676f, 12.568f, "dk"}, PlaceCase{55.103f, 14.7f, "dk"},
                             PlaceCase{54.826f, 9.36f, "dk"}, PlaceCase{60.17f, 24.94f, "fi"},
                             PlaceCase{65.012f, 25.465f, "fi"}, PlaceCase{68.659f, 27.539f, "fi"},
                             PlaceCase{59.913f, 10.752f, "no"}, PlaceCase{68.438f, 17.427f, "no"},
                             PlaceCase{69.727f, 30.045f, "no"}, PlaceCase{24.453f, 54.377f, "ae"},
                             PlaceCase{25.205f, 55.271f, "ae"}, PlaceCase{52.52f, 13.405f, "de"},
                             PlaceCase{48.137f, 11.575f, "de"}, PlaceCase{54.79f, 9.43f, "de"},
                             PlaceCase{-15.794f, -47.882f, "br"},
                             PlaceCase{-3.119f, -60.022f, "br"}, PlaceCase{59.437f, 24.754f, "ee"},
                             PlaceCase{57.777f, 26.047f, "ee"}, PlaceCase{56.949f, 24.106f, "lv"},
                             PlaceCase{56.51f, 21.01f, "lv"}, PlaceCase{54.687f, 25.28f, "lt"},
                             PlaceCase{55.918f, 21.068f, "lt"}, PlaceCase{57.709f, 11.975f, "se"},
                             PlaceCase{65.835f, 24.137f, "se"}, PlaceCase{67.856f, 20.225f, "se"},
                             // Neighbours that have no outline: Amsterdam, Minsk, St Petersburg,
                             // Warsaw, Montevideo, Doha, Kaliningrad, Basel.
                             PlaceCase{52.37f, 4.895f, ""}, PlaceCase{53.9f, 27.567f, ""},
                             PlaceCase{59.939f, 30.316f, ""}, PlaceCase{52.23f, 21.012f, ""},
                             PlaceCase{-34.901f, -56.165f, ""}, PlaceCase{25.286f, 51.531f, ""},
                             PlaceCase{54.71f, 20.51f, ""}, PlaceCase{47.56f, 7.59f, ""}));

// A place inside two outlines at once; first must be the one that comes earlier in the search
// order.
struct OverlapCase {
  float lat, lon;
  const char* first;
  const char* second;
};

class OverlapTest : public testing::TestWithParam<OverlapCase> {};

// Shows that the overlap really exists before checking who wins. Without the two PointInPoly
// checks, GetCountry could give the right code simply because the outlines no longer overlapped
// there.
TEST_P(OverlapTest, LiesInsideBothOutlines) {
  const auto& c = GetParam();
  const CountryOutline& a = Outline(c.first);
  const CountryOutline& b = Outline(c.second);
  EXPECT_TRUE(PointInPoly(c.lat, c.lon, a.Lat, a.Lon));
  EXPECT_TRUE(PointInPoly(c.lat, c.lon, b.Lat, b.Lon));
  EXPECT_EQ(GetCountry(c.lat, c.lon), c.first);
}

INSTANTIATE_TEST_SUITE_P(BordersAndCoasts, OverlapTest,
                         testing::Values(OverlapCase{59.85f, 19.6f, "se", "ax"},
                                         OverlapCase{54.55f, 11.35f, "dk", "de"},
                                         OverlapCase{63.1f, 20.55f, "se", "fi"}));

// Alternates hits and misses so that a code kept from the previous call would show up as a wrong
// answer for the open sea.
TEST(GetCountry, OpenSeaRightAfterACountryIsEmpty) {
  EXPECT_EQ(GetCountry(59.33f, 18.07f), "se");
  EXPECT_EQ(GetCountry(55.0f, 5.0f), "");
  EXPECT_EQ(GetCountry(62.0f, -6.8f), "fo");
  EXPECT_EQ(GetCountry(55.0f, 5.0f), "");
}

TEST(GetCountry, NonFiniteCoordinatesMatchNothing) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The finite halves are chosen so that they do not rule out a match by themselves: 59.33 lies
  // within the latitudes of "se", 60.1 within those of "ax" and -33.0 within those of "br". The
  // infinite or NaN half has to prevent the match.
  for (const auto& [lat, lon] : std::vector<std::pair<float, float>>{{nan, 18.07f},
                                                                     {59.33f, nan},
                                                                     {nan, nan},
                                                                     {inf, 18.07f},
                                                                     {-inf, 18.07f},
                                                                     {59.33f, inf},
                                                                     {59.33f, -inf},
                                                                     {60.1f, -inf},
                                                                     {-33.0f, -inf}}) {
    EXPECT_EQ(GetCountry(lat, lon), "") << lat << ", " << lon;
  }
}

// The square spans 0 to 10 in both directions, with its first corner repeated at the end like the
// real outlines. Each outside point leaves it in one direction only, so a mix-up of latitude and
// longitude or a one-sided comparison is easier to locate.
TEST(PointInPoly, CrossingNumberOnASquare) {
  const std::array<float, 5> lat = {0, 0, 10, 10, 0};
  const std::array<float, 5> lon = {0, 10, 10, 0, 0};
  EXPECT_TRUE(PointInPoly(5, 5, lat, lon));
  EXPECT_FALSE(PointInPoly(5, 15, lat, lon));
  EXPECT_FALSE(PointInPoly(5, -1, lat, lon));
  EXPECT_FALSE(PointInPoly(-1, 5, lat, lon));
  // The lower edge belongs to the inside, the upper one does not.
  EXPECT_TRUE(PointInPoly(0, 5, lat, lon));
  // Together with the line above this makes the latitude range half-open: 0 counts as inside and
  // 10 does not.
  EXPECT_FALSE(PointInPoly(10, 5, lat, lon));
}

TEST(PointInPoly, EmptyAndMismatchedArrays) {
  const std::array<float, 5> lat = {0, 0, 10, 10, 0};
  const std::array<float, 5> lon = {0, 10, 10, 0, 0};
  // Without any points there are no edges to cross, so nothing is inside. The same holds when just
  // one of the arrays is empty, as the common length is then 0.
  EXPECT_FALSE(PointInPoly(5, 5, std::span<const float>(), std::span<const float>()));
  EXPECT_FALSE(PointInPoly(5, 5, lat, std::span<const float>()));
  EXPECT_FALSE(PointInPoly(5, 5, std::span<const float>(), lon));
  // Only the common length is read: the first three points form a triangle.
  const std::array<float, 3> lon3 = {0, 10, 10};
  // The corners, as latitude and longitude, are (0, 0), (0, 10) and (10, 10), with the edge back
  // to the start implied. Inside means a longitude greater than the latitude: 8 > 2 passes, while
  // (8, 2) is outside although the full square would contain it.
  EXPECT_TRUE(PointInPoly(2, 8, lat, lon3));
  EXPECT_FALSE(PointInPoly(8, 2, lat, lon3));
}

}  // namespace
