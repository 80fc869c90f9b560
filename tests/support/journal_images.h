// Journal memories built byte by byte at the offsets the units use: a Sivrek
// flash image with its index and journal points (22-byte points or 19-byte
// points with a point code), the journal fields of a Sivrek EEPROM, Pathvane
// trips and the journal fields of a Pathvane EEPROM.
#pragma once

#include <cstdint>
#include <vector>

#include "device/base/little_endian.h"
#include "unit_emulator/unit_description.h"

namespace journal_images {

// A unit time stamp in UTC with a four-digit year.
struct Utc {
  int year, month, day, hour, minute, second;
};

inline void PutStamp(uint8_t* p, const Utc& t, bool with_second = true) {
  p[0] = static_cast<uint8_t>(t.year % 100);
  p[1] = static_cast<uint8_t>(t.month);
  p[2] = static_cast<uint8_t>(t.day);
  p[3] = static_cast<uint8_t>(t.hour);
  p[4] = static_cast<uint8_t>(t.minute);
  if (with_second) p[5] = static_cast<uint8_t>(t.second);
}

// Rec values of 22-byte points.
inline constexpr uint8_t kStart = 0;
inline constexpr uint8_t kEnd = 1;
inline constexpr uint8_t kPassage = 2;
inline constexpr uint8_t kButton = 3;

struct Point {
  float lat, lon;
  Utc time;
  float meter;
  uint8_t rec;  // 22-byte points: Rec; 19-byte points: the whole point_logg_type byte
  uint8_t reason = 0;
  uint8_t driver = 0;
  uint8_t travel = 0;
};

inline constexpr uint32_t kLongPoint = 22;
inline constexpr uint32_t kShortPoint = 19;

inline void PutLongPoint(uint8_t* p, const Point& point) {
  PutLeFloat(p, point.lat);
  PutLeFloat(p + 4, point.lon);
  PutStamp(p + 8, point.time);
  PutLeFloat(p + 14, point.meter);
  p[18] = point.rec;
  p[19] = point.reason;
  p[20] = point.driver;
  p[21] = point.travel;
}

inline void PutShortPoint(uint8_t* p, const Point& point) {
  PutLeFloat(p, point.lat);
  PutLeFloat(p + 4, point.lon);
  PutLeFloat(p + 8, point.meter);
  PutStamp(p + 12, point.time);
  p[18] = point.rec;
}

// An erased Sivrek flash with an index of one journal area.
class SivrekFlash {
 public:
  SivrekFlash(std::size_t size, uint32_t start, uint32_t stop, uint32_t records)
      : bytes(size, 0xFF), start_(start) {
    bytes[0] = 1;
    bytes[1] = 1;
    bytes[2] = 1;  // journal
    PutLeU24(&bytes[3], start);
    PutLeU24(&bytes[6], stop);
    PutLeU24(&bytes[9], records);
  }
  // Points from slot `first` on.
  void Points(const std::vector<Point>& points, bool long_points, std::size_t first = 0) {
    const uint32_t size = long_points ? kLongPoint : kShortPoint;
    for (std::size_t k = 0; k < points.size(); ++k) {
      uint8_t* p = &bytes[start_ + (first + k) * size];
      if (long_points) {
        PutLongPoint(p, points[k]);
      } else {
        PutShortPoint(p, points[k]);
      }
    }
  }

  std::vector<uint8_t> bytes;

 private:
  uint32_t start_;
};

// Journal fields of a Sivrek EEPROM (last position and time, journal trip
// meter, point count, uploaded count), check bytes resealed.
inline void SetSivrekJournal(std::vector<uint8_t>& ee, float lat, float lon, const Utc& time,
                             float log_trip, uint16_t count, uint16_t uploaded = 0) {
  PutLeFloat(&ee[0], lat);
  PutLeFloat(&ee[4], lon);
  PutStamp(&ee[10], time);
  PutLeFloat(&ee[20], log_trip);
  PutLeU16(&ee[26], count);
  PutLeU16(&ee[29], uploaded);
  tools::unit_emulator::SealSivrekEeprom(ee);
}

inline uint16_t SivrekPointCount(const std::vector<uint8_t>& ee) {
  return GetLeU16(&ee[26]);
}
inline uint16_t SivrekUploadedCount(const std::vector<uint8_t>& ee) {
  return GetLeU16(&ee[29]);
}

// One Pathvane trip (times without seconds).
struct Trip {
  float start_lat, start_lon;
  Utc start;
  float stop_lat, stop_lon;
  Utc stop;
  float distance;
};

inline constexpr uint32_t kTripSize = 30;

inline void PutTrip(uint8_t* p, const Trip& trip) {
  PutLeFloat(p, trip.start_lat);
  PutLeFloat(p + 4, trip.start_lon);
  PutStamp(p + 8, trip.start, false);
  PutLeFloat(p + 13, trip.stop_lat);
  PutLeFloat(p + 17, trip.stop_lon);
  PutStamp(p + 21, trip.stop, false);
  PutLeFloat(p + 26, trip.distance);
}

inline void PutTrips(std::vector<uint8_t>& flash, uint32_t address,
                     const std::vector<Trip>& trips) {
  for (std::size_t k = 0; k < trips.size(); ++k) PutTrip(&flash[address + k * kTripSize], trips[k]);
}

// Journal fields of a Pathvane EEPROM: first trip at start_log x 16, trips
// stored, capacity, where and when the trip in progress stands.
struct PathvaneJournal {
  uint16_t start_log;
  uint16_t num_log;
  uint16_t max_log;
  float last_lat, last_lon;
  Utc last;
  float trip_log;
};

inline void SetPathvaneJournal(std::vector<uint8_t>& ee, const PathvaneJournal& j) {
  PutLeU16(&ee[18], j.start_log);
  PutLeU16(&ee[20], j.num_log);
  PutLeU16(&ee[22], j.max_log);
  PutLeFloat(&ee[24], j.last_lat);
  PutLeFloat(&ee[28], j.last_lon);
  PutStamp(&ee[32], j.last, false);
  PutLeFloat(&ee[37], j.trip_log);
}

inline uint16_t PathvaneTripCount(const std::vector<uint8_t>& ee) {
  return GetLeU16(&ee[20]);
}

}  // namespace journal_images
