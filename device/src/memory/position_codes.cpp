/*
 * Translates coded bytes from a unit into speeds, weekday names and headings. The heading
 * functions all search one table through FindHeading and differ in what they return for a code
 * that is not in it.
 */
#include "device/memory/position_codes.h"

#include <optional>

namespace {

struct Heading {
  uint8_t bits;
  const char* name;
  uint8_t sector;  // degrees / 45
};

// The four main directions have one bit each and the ones between combine two: 1 | 2 = 3 is
// northeast. Opposite directions together, such as 5, have no entry.
constexpr std::array<Heading, 8> kHeadings = {{
    {1, "nord", 0},
    {3, "nordöst", 1},
    {2, "öst", 2},
    {6, "sydöst", 3},
    {4, "syd", 4},
    {12, "sydväst", 5},
    {8, "väst", 6},
    {9, "nordväst", 7},
}};

std::optional<Heading> FindHeading(uint8_t bearing_bits) {
  for (const Heading& h : kHeadings) {
    // The mask lets callers pass a whole flags byte: 0x23 is looked up as 3.
    if (h.bits == (bearing_bits & 0x0F)) return h;
  }
  return std::nullopt;
}

}  // namespace

uint16_t DecodeSpeedbits(uint8_t data) {
  return SpeedCodeTable[data & 0x0F];
}

std::string SpeedTypeWeekday(uint8_t day_bits) {
  // Exactly one bit must be set; a combination such as 3 gives "okänd".
  switch (day_bits) {
    case 1:
      return "Måndag";
    case 2:
      return "Tisdag";
    case 4:
      return "Onsdag";
    case 8:
      return "Torsdag";
    case 16:
      return "Fredag";
    case 32:
      return "Lördag";
    case 64:
      return "Söndag";
    default:
      return "okänd";
  }
}

SpeedTypeStruct SpeedTypeFromAnswer(std::span<const uint8_t, 12> answer) {
  SpeedTypeStruct s;
  s.Hastighet = answer[0];
  s.Veckodag = SpeedTypeWeekday(answer[1]);
  s.Timme = answer[2];
  s.Minut = answer[3];
  // One byte carries two speed codes: 0x53 gives table entry 3 here and entry 5 for the
  // alternative speed.
  s.HuvudHastighet = DecodeSpeedbits(answer[4]);
  s.AlternativHastighet = DecodeSpeedbits(static_cast<uint8_t>(answer[4] >> 4));
  s.Datumkod1 = answer[5];
  s.Tidkod1 = answer[6];
  s.Tidkod2 = answer[7];
  s.Dagar1 = answer[8];
  s.Datumkod2 = answer[9];
  s.Tidkod21 = answer[10];
  s.Dagar2 = answer[11];
  return s;
}

std::string BearingBitsToName(uint8_t Bearing) {
  const auto h = FindHeading(Bearing);
  return h ? h->name : "ogiltig";
}

float BearingToDegrees(uint8_t charbear) {
  const auto h = FindHeading(charbear);
  return h ? static_cast<float>(h->sector) * 45.0f : -1.0f;
}

uint8_t GetXmlBearing(uint8_t b) {
  const auto h = FindHeading(b);
  // An unknown heading cannot be told from north here, unlike in BearingToDegrees.
  return h ? h->sector : 0;
}
