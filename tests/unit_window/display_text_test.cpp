// The window's one form for the library's values: positions with a decimal comma and degrees,
// speeds with their unit, countries and travel types in words.
#include "display_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace unit_window_test {
namespace {

struct ValueCase {
  const char* name;
  QString shown;
  const char* expected;
};

void PrintTo(const ValueCase& c, std::ostream* out) {
  *out << c.name;
}

class DisplayTextTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DisplayTextTest, WritesTheValueInWords) {
  EXPECT_EQ(GetParam().shown.toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Values, DisplayTextTest,
    ::testing::Values(
        ValueCase{"NorthEast", unit_window::PositionText(57.7, 11.97), "57,70000° N, 11,97000° Ö"},
        ValueCase{"SouthWest", unit_window::PositionText(-33.5, -53.25),
                  "33,50000° S, 53,25000° V"},
        ValueCase{"NoNumber", unit_window::LatitudeText(std::nan("")), ""},
        ValueCase{"Speed", unit_window::SpeedText(90), "90 km/h"},
        ValueCase{"Sweden", unit_window::CountryName("se"), "Sverige"},
        ValueCase{"FaroeIslands", unit_window::CountryName("fo"), "Färöarna"},
        ValueCase{"Emirates", unit_window::CountryName("ae"), "Förenade Arabemiraten"},
        ValueCase{"NoCountry", unit_window::CountryName(""), "okänt"},
        ValueCase{"OtherCode", unit_window::CountryName("xx"), "xx"},
        ValueCase{"PassageLeg", unit_window::TravelTypeText(255), "passagepunkt"},
        ValueCase{"NoTravelType", unit_window::TravelTypeText(0), "ingen vald"},
        ValueCase{"TravelType", unit_window::TravelTypeText(3), "typ 3"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace unit_window_test
