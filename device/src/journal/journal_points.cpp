/*
 * Brings both journal point formats to LogBook: long points are read as they are, short ones pass
 * through ShortPointToLogBook, and TripInProgress supplies the final point from the EEPROM.
 */
#include "journal/journal_points.h"

#include <array>

namespace {

constexpr uint8_t kLongPointsBit = 1;

struct PointKind {
  uint8_t rec;
  uint8_t reason;
};

// Rec and Reason of each point code (the low nibble of point_logg_type).
constexpr std::array<PointKind, 16> kPointCodes{{
    {0, 0},
    {0, 4},
    {0, 12},
    {0, 11},
    {0, 9},
    {0, 0},
    {1, 0},
    {1, 3},
    {1, 5},
    {1, 10},
    {1, 1},
    {1, 0},
    {3, 8},
    {2, 7},
    {0, 0},
    {0, 0},
}};

constexpr uint8_t kRecEnd = 1;

}  // namespace

bool HasLongJournalPoints(const SIVREK_TYPE& type) {
  return type.config_lo.GetBit(kLongPointsBit);
}

LogBook ShortPointToLogBook(const TripbookData& point) {
  LogBook out{};
  out.Pos.lat = point.lat;
  out.Pos.lon = point.lon;
  out.Time = DATETIME{point.year, point.month, point.day, point.hour, point.minute, point.second};
  out.Distance = point.trip;
  // The mask keeps the index inside the 16 entries: 0x2C selects entry 12, Rec 3 and Reason 8, and
  // leaves TravelType 2.
  const PointKind kind = kPointCodes[point.point_logg_type & 0x0FU];
  out.Rec = kind.rec;
  out.Reason = kind.reason;
  out.Driver = 0;
  out.TravelType = static_cast<uint8_t>(point.point_logg_type >> 4);
  return out;
}

LogBook TripInProgress(const EEPROM_data& ee) {
  LogBook out{};
  out.Pos.lat = ee.lat;
  out.Pos.lon = ee.lon;
  out.Time = DATETIME{ee.Year, ee.Month, ee.Day, ee.Hour, ee.Minute, ee.Second};
  out.Distance = ee.LogTrip;
  // This Rec makes LogBookToLogData close the open leg without starting another.
  out.Rec = kRecEnd;
  return out;
}
