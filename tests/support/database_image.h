// A valid Sivrek database image with every kind of checked area, built so
// that tests can break one record at a time. Addresses are fixed constants.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "sivrek_image.h"

namespace database_image {

constexpr uint32_t kFlashSize = 0x10000;
constexpr uint32_t kSpeed = 0x200;      // 4 records
constexpr uint32_t kTC = 0x300;         // 3 records
constexpr uint32_t kDC = 0x340;         // 3 records
constexpr uint32_t kCam = 0x400;        // 5 records, room for 25
constexpr uint32_t kPay = 0x500;        // 2 records
constexpr uint32_t kInhibit = 0x600;    // 2 records
constexpr uint32_t kAllow = 0x640;      // 2 records
constexpr uint32_t kOldSpeed = 0x700;   // 6 records
constexpr uint32_t kIsa = 0x1000;       // 4 points
constexpr uint32_t kIsaIndex = 0x2000;  // 1800 entries
constexpr uint32_t kJournal = 0x8000;

// Metres per degree of latitude on the check's sphere.
constexpr double kMetresPerDegree = 6372797.5 * 3.14159265358979323846 / 180.0;

struct IsaEntry {
  uint8_t key;
  uint16_t speed_type;  // 9 bits
};

class DatabaseImage : public SivrekImage {
 public:
  DatabaseImage() : SivrekImage(kFlashSize, 0x00) {
    Area(FlashAreaType::Speed, kSpeed, 0x2FF, 4);
    Area(FlashAreaType::TC, kTC, 0x33F, 3);
    Area(FlashAreaType::DC, kDC, 0x37F, 3);
    Area(FlashAreaType::Cam, kCam, kCam + 249, 5);
    Area(FlashAreaType::BilTull, kPay, 0x5FF, 2);
    Area(FlashAreaType::Inhibit, kInhibit, 0x63F, 2);
    Area(FlashAreaType::Allow, kAllow, 0x67F, 2);
    Area(FlashAreaType::OldSpeed, kOldSpeed, 0x7FF, 6);
    Area(FlashAreaType::ISA, kIsa, 0x1FFF, 4);
    Area(FlashAreaType::ISA_Index, kIsaIndex, kIsaIndex + 1800 * 6 - 1, 1800);
    Area(FlashAreaType::Log, kJournal, kFlashSize - 1, 0);
    for (uint32_t k = 0; k < 4; ++k) Speed(k, {0x65, 3, 3, 255, 0x7F, 255, 0, 0xAA});
    for (uint32_t k = 0; k < 5; ++k) Camera(k, 59.0f + 0.1f * float(k), 18.0f);
    PayStation(0, 59.3f, 18.0f, 100.0);
    PayStation(1, 59.4f, 18.0f, 2000.0);
    Point(kInhibit, 0, 57.7f, 11.9f);
    Point(kInhibit, 1, 55.6f, 13.0f);
    Point(kAllow, 0, 63.8f, 20.3f);
    Point(kAllow, 1, -33.9f, -53.1f);
    // Points at 59.0, 59.25, 59.25 and 59.5 degrees.
    uint32_t at = kIsa;
    at = IsaPoint(at, 59.0f, 18.0f, 0, {{1, 4}, {5, 3}});
    at = IsaPoint(at, 59.25f, 18.1f, 2, {{0, 0}});
    at = IsaPoint(at, 59.25f, 18.2f, 4, {{3, 1}, {4, 2}, {127, 3}});
    IsaPoint(at, 59.5f, 18.3f, 1, {{2, 2}});
    // Each band from 59.1 to 59.5 names the first point at or above it; the
    // band of 59.0 names point 0, which is (0, 0).
    IndexEntry(591, 1, 14);
    IndexEntry(592, 1, 14);
    IndexEntry(593, 3, 14 + 12 + 16);
    IndexEntry(594, 3, 14 + 12 + 16);
    IndexEntry(595, 3, 14 + 12 + 16);
    // Bands outside the points' latitudes are not checked.
    IndexEntry(0, 77, 77);
    IndexEntry(899, 2, 1);
  }

  void Speed(uint32_t record, std::initializer_list<uint8_t> record_bytes) {
    std::size_t at = kSpeed + record * 8;
    for (uint8_t b : record_bytes) bytes[at++] = b;
  }
  void Camera(uint32_t record, float lat, float lon) { Point(kCam, record, lat, lon, 10); }
  // Second sensing point `metres` north of the first.
  void PayStation(uint32_t record, float lat, float lon, double metres) {
    PayStationPoints(record, lat, lon, static_cast<float>(lat + metres / kMetresPerDegree), lon);
  }
  void PayStationPoints(uint32_t record, float lat1, float lon1, float lat2, float lon2) {
    const std::size_t at = kPay + record * 16;
    Float(at, lat1);
    Float(at + 4, lon1);
    Float(at + 8, lat2);
    Float(at + 12, lon2);
  }
  void Point(uint32_t area, uint32_t record, float lat, float lon, uint32_t size = 8) {
    Float(area + record * size, lat);
    Float(area + record * size + 4, lon);
  }
  // Writes one ISA point at `at` with the count and kind given; returns the next address.
  uint32_t IsaPoint(uint32_t at, float lat, float lon, uint8_t kind,
                    std::initializer_list<IsaEntry> entries, int count = -1) {
    Float(at, lat);
    Float(at + 4, lon);
    const auto n = static_cast<uint8_t>(count < 0 ? int(entries.size()) : count);
    bytes[at + 8] = static_cast<uint8_t>((kind << 5) | (n & 0x1F));
    bytes[at + 9] = 0xEE;
    uint32_t next = at + 10;
    for (const IsaEntry& e : entries) {
      bytes[next] = static_cast<uint8_t>(((e.speed_type >> 8) << 7) | e.key);
      bytes[next + 1] = static_cast<uint8_t>(e.speed_type);
      next += 2;
    }
    return next;
  }
  // The entry of band (i - 900): a point's record number and byte offset.
  void IndexEntry(int band, uint32_t record, uint32_t offset) {
    const std::size_t at = kIsaIndex + static_cast<std::size_t>(band + 900) * 6;
    PutLeU24(&bytes[at], record);
    PutLeU24(&bytes[at + 3], offset);
  }
};

}  // namespace database_image
