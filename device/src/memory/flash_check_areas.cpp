// Flash content rules for the fixed-size records: speed data, speed
// cameras, pay stations, inhibit and allow points.
#include <array>

#include "device/base/little_endian.h"
#include "device/journal/journal_geometry.h"
#include "device/memory/position_codes.h"
#include "memory/flash_check_rules.h"
#include "memory/flash_texts.h"

namespace flash_check {
namespace {

constexpr uint32_t kSpeedRecordSize = 8;
constexpr uint32_t kCamRecordSize = 10;
constexpr uint32_t kPayStationRecordSize = 16;
constexpr uint32_t kPointRecordSize = 8;
// BeyondTable lets this value pass whatever the size of the area.
constexpr uint8_t kNoCode = 255;
constexpr uint16_t kNoSpeed = 255;
constexpr float kMinSensingDistance = 25.0f;    // metres
constexpr float kMaxSensingDistance = 2500.0f;  // metres

using ByteTable = std::array<bool, 256>;

// Speed byte values whose main and alternative speed are the same real speed.
ByteTable SameSpeedTable() {
  ByteTable table{};
  // The counter is wider than a byte because a uint8_t could never reach 256 and the loop would
  // not end.
  for (unsigned b = 0; b < table.size(); ++b) {
    const uint16_t main = DecodeSpeedbits(static_cast<uint8_t>(b));
    // The upper four bits are shifted down to give the alternative speed, so for 0x35 the second
    // call gets 0x03.
    const uint16_t alternative = DecodeSpeedbits(static_cast<uint8_t>(b >> 4));
    // Two speeds that both decode to kNoSpeed are equal as well, but they do not count as a fault.
    table[b] = main == alternative && main != kNoSpeed;
  }
  return table;
}

// Code bytes that name a record beyond an area of `records` records.
ByteTable BeyondTable(uint32_t records) {
  ByteTable table{};
  // Codes up to and including the record count pass, and so does 0. With 3 records, 0 to 3 and 255
  // are accepted and 4 to 254 are marked.
  for (unsigned b = 0; b < table.size(); ++b) table[b] = b != kNoCode && b > records;
  return table;
}

// Reads eight bytes, latitude first, so the caller must have made sure that they lie inside the
// image.
bool GoodPoint(const uint8_t* record) {
  return GoodLatLon(GetLeFloat(record), GetLeFloat(record + 4));
}

}  // namespace

Fault CheckSpeedRecords(Image image, const SivrekFlashRecordStruct& areas) {
  const auto records = AreaRecords(image, areas.Speed.Start, areas.Speed.Records, kSpeedRecordSize);
  if (!records) return flash_texts::kOutsideFlash;
  // The three tables are built once per call, so that checking a record takes only lookups by byte
  // value.
  const ByteTable same_speed = SameSpeedTable();
  const ByteTable bad_date = BeyondTable(areas.DC.Records);
  const ByteTable bad_time = BeyondTable(areas.TC.Records);
  for (std::size_t at = 0; at < records->size(); at += kSpeedRecordSize) {
    const uint8_t* r = records->data() + at;
    if (same_speed[r[0]]) return flash_texts::kSpeedCode1;
    // Bytes 4 and 7 are day selections and are not checked.
    if (bad_date[r[1]] || bad_date[r[5]] || bad_time[r[2]] || bad_time[r[3]] || bad_time[r[6]]) {
      return flash_texts::kSpeedCode2;
    }
  }
  return std::nullopt;
}

Fault CheckCameraRecords(Image image, const MapDataStruct& cam, uint32_t personal) {
  // The index load guarantees Stop >= Start.
  const uint64_t capacity = (uint64_t{cam.Stop} + 1 - cam.Start) / kCamRecordSize;
  // Start 1000 and Stop 1099 give 100 bytes, room for 10 records. Then 8 records with 2 personal
  // slots pass, and a third slot is refused.
  const uint64_t needed = uint64_t{cam.Records} + personal;
  if (needed > capacity) return flash_texts::kCamAllocation;
  // The range covers the personal slots too, so these must already hold valid positions when they
  // are counted in.
  const auto records = AreaRecords(image, cam.Start, needed, kCamRecordSize);
  if (!records) return flash_texts::kOutsideFlash;
  for (std::size_t at = 0; at < records->size(); at += kCamRecordSize) {
    if (!GoodPoint(records->data() + at)) return flash_texts::kCamCoordinates;
  }
  return std::nullopt;
}

Fault CheckPayStations(Image image, const MapDataStruct& pay_stations) {
  const auto records =
      AreaRecords(image, pay_stations.Start, pay_stations.Records, kPayStationRecordSize);
  if (!records) return flash_texts::kOutsideFlash;
  for (std::size_t at = 0; at < records->size(); at += kPayStationRecordSize) {
    const uint8_t* r = records->data() + at;
    // Both points are checked before the distance, so that it is computed from valid coordinates
    // only.
    if (!GoodPoint(r) || !GoodPoint(r + 8)) return flash_texts::kPayStationCoordinates;
    const float distance =
        CalcDistance(GetLeFloat(r), GetLeFloat(r + 4), GetLeFloat(r + 8), GetLeFloat(r + 12));
    // Written as a negated range so that a distance that is not a number also fails, since both
    // comparisons are then false.
    if (!(distance >= kMinSensingDistance && distance <= kMaxSensingDistance)) {
      return flash_texts::kPayStationDistance;
    }
  }
  return std::nullopt;
}

// Inhibit and allow points share this record layout and rule, and only the text for a bad
// coordinate differs.
Fault CheckPoints(Image image, const MapDataStruct& points, const char* message) {
  const auto records = AreaRecords(image, points.Start, points.Records, kPointRecordSize);
  if (!records) return flash_texts::kOutsideFlash;
  for (std::size_t at = 0; at < records->size(); at += kPointRecordSize) {
    if (!GoodPoint(records->data() + at)) return message;
  }
  return std::nullopt;
}

}  // namespace flash_check
