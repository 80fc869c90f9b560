/*
 * Builds the one-line description of a camera position. Both DisplayCam overloads reduce their
 * record to two floats, a speed and a bearing byte and pass these to DisplayLine, which formats
 * the coordinates with FormatCoordinate and looks up the bearing name and the country code.
 */
#include "device/memory/position_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "device/memory/position_codes.h"
#include "device/memory/position_country.h"
#include "device/memory/position_pic32.h"

namespace {

constexpr int kDecimals = 5;
constexpr int kSignificantDigits = 8;

std::string Decimal(unsigned value) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string DisplayLine(float lat, float lon, unsigned speed, uint8_t bearing) {
  return "Lat: " + FormatCoordinate(lat) + " Lon: " + FormatCoordinate(lon) +
         " hastighet: " + Decimal(speed) + " riktning: " + BearingBitsToName(bearing) +
         " Landkod: " + GetCountry(lat, lon);
}

}  // namespace

std::string FormatCoordinate(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  // Round to eight significant digits first: "[-]d.dddddddde±x".
  char sci[32];
  // The precision counts the digits after the point, hence one less than the significant digits.
  const auto s = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific,
                               kSignificantDigits - 1);
  const std::string_view text(sci, static_cast<std::size_t>(s.ptr - sci));
  const std::size_t e_pos = text.find('e');
  int exponent = 0;
  // from_chars accepts a minus sign but not a plus, so a plus is stepped over: for "e+04" parsing
  // starts at "04" and gives 4.
  std::from_chars(text.data() + e_pos + (text[e_pos + 1] == '+' ? 2 : 1), text.end(), exponent);
  std::string out;
  // 59.329323 has exponent 1 and needs 2 + 5 = 7 digits, so it stays here; 1234.5678 has exponent
  // 3, needs 9 and takes the other branch.
  if (exponent + 1 + kDecimals <= kSignificantDigits) {
    // Five decimals need no more than eight digits: plain fixed notation.
    char fixed[32];
    const auto f =
        std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed, kDecimals);
    out.assign(fixed, f.ptr);
  } else {
    // The eight digits, then zeros down to the fifth decimal.
    const bool negative = text.front() == '-';
    std::string digits;
    for (char c : text.substr(0, e_pos)) {
      if (c >= '0' && c <= '9') digits += c;
    }
    // 1234.5678 leaves the digits 12345678, which are padded to 123456780 and then split after the
    // fourth digit into 1234.56780.
    digits.resize(static_cast<std::size_t>(exponent + 1 + kDecimals), '0');
    out = (negative ? "-" : "") + digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
          digits.substr(static_cast<std::size_t>(exponent + 1));
  }
  // A value that rounds to zero carries no sign.
  if (out.front() == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  return out;
}

std::string DisplayCam(const FileRecord& CamPos) {
  return DisplayLine(Pic32ToFloat(CamPos.Latitude), Pic32ToFloat(CamPos.Longitude),
                     CamPos.SpeedLimit, CamPos.Bearing);
}

std::string DisplayCam(const KameraPos& CamPos) {
  return DisplayLine(CamPos.lat, CamPos.lon, CamPos.Speed, CamPos.flags);
}
