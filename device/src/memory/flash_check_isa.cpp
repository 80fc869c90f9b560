// Flash content rules for the ISA points (variable-length records in
// latitude order) and their latitude index.
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "device/base/little_endian.h"
#include "device/journal/journal_geometry.h"
#include "device/memory/position_text.h"
#include "memory/flash_check_rules.h"
#include "memory/flash_texts.h"

namespace flash_check {
namespace {

constexpr uint32_t kPointHeaderSize = 10;
constexpr uint32_t kEntrySize = 2;
constexpr uint32_t kMaxEntries = 25;
constexpr uint32_t kMaxKind = 4;
// Entry i stands for band i - 900 in tenths of a degree, so the table runs from -90.0 to 89.9.
constexpr uint32_t kIndexEntries = 1800;  // one per 0.1 degree band, from -90
constexpr uint32_t kIndexEntrySize = 6;
constexpr int kFirstBand = 900;
// Tolerance in degrees when a band limit is compared with a stored float latitude.
constexpr double kLatitudeSlack = 0.001;

// The speed-type number of an entry refers to a record of the speed areas.
bool BeyondSpeedArea(const MapDataStruct& area, uint32_t speed_type) {
  // A number equal to the record count is still accepted, and an area that is not in use sets no
  // limit.
  return area.InUse && speed_type > area.Records;
}

// The highest speed-type number that both speed areas hold.
uint32_t HighestSpeedType(const SivrekFlashRecordStruct& areas) {
  uint32_t highest = UINT32_MAX;
  if (areas.Speed.InUse) highest = std::min<uint32_t>(highest, areas.Speed.Records);
  if (areas.OldSpeed.InUse) highest = std::min<uint32_t>(highest, areas.OldSpeed.Records);
  return highest;
}

// Whether any entry of a point is at fault, looked at all at once: a loop of
// as many turns as the point has entries is mispredicted at its end at
// almost every point, as the count changes from point to point. The 32
// entry slots after the header are read (the caller makes sure they lie in
// the image) and those beyond `n` masked out. Almost every point passes; one
// that does not is walked again entry by entry for the first fault's code.
constexpr uint32_t kEntrySlots = 32;

#if defined(__SSE2__)
// The constants are made once per check, not once per point.
class EntrySlotCheck {
 public:
  explicit EntrySlotCheck(uint32_t highest_speed_type)
      : highest_(
            _mm_set1_epi16(static_cast<int16_t>(std::min<uint32_t>(highest_speed_type, 32767)))),
        key_bits_(_mm_set1_epi16(0x7F)),
        ninth_bit_(_mm_set1_epi16(0x80)),
        first_slots_(_mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7)),
        eight_(_mm_set1_epi16(8)) {}

  // 16-bit lanes, one entry each: key in bits 0-6, speed type in bit 7 (its
  // ninth bit) and bits 8-15. Speed types are at most 511.
  bool AnyFault(const uint8_t* entries, uint32_t n) const {
    const __m128i count = _mm_set1_epi16(static_cast<int16_t>(n));
    __m128i slot = first_slots_;
    __m128i fault = _mm_setzero_si128();
    for (uint32_t chunk = 0; chunk < kEntrySlots / 8; ++chunk) {
      const uint8_t* at = entries + 16 * chunk;
      const __m128i current = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
      // The lanes one entry back; for the first slot, header bytes never used.
      const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - kEntrySize));
      const __m128i speed_type = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(current, ninth_bit_), 1),
                                              _mm_srli_epi16(current, 8));
      const __m128i too_high = _mm_cmpgt_epi16(speed_type, highest_);
      const __m128i rising =
          _mm_cmpgt_epi16(_mm_and_si128(current, key_bits_), _mm_and_si128(before, key_bits_));
      const __m128i not_first = _mm_cmpgt_epi16(slot, _mm_setzero_si128());
      const __m128i out_of_order = _mm_andnot_si128(rising, not_first);
      const __m128i used = _mm_cmpgt_epi16(count, slot);
      fault = _mm_or_si128(fault, _mm_and_si128(used, _mm_or_si128(too_high, out_of_order)));
      slot = _mm_add_epi16(slot, eight_);
    }
    return _mm_movemask_epi8(fault) != 0;
  }

 private:
  __m128i highest_;
  __m128i key_bits_;
  __m128i ninth_bit_;
  __m128i first_slots_;
  __m128i eight_;
};
#else
class EntrySlotCheck {
 public:
  explicit EntrySlotCheck(uint32_t highest_speed_type) : highest_(highest_speed_type) {}

  bool AnyFault(const uint8_t* entries, uint32_t n) const {
    bool fault = false;
    uint32_t previous_key = 0;
    for (uint32_t j = 0; j < n; ++j) {
      const uint8_t* entry = entries + kEntrySize * j;
      const uint32_t key = entry[0] & 0x7Fu;
      const uint32_t speed_type = ((uint32_t{entry[0]} >> 7) << 8) | uint32_t{entry[1]};
      fault = fault || speed_type > highest_ || (j > 0 && key <= previous_key);
      previous_key = key;
    }
    return fault;
  }

 private:
  uint32_t highest_;
};
#endif

std::string Coordinate(double value) {
  return FormatCoordinate(value);
}

}  // namespace

Fault CheckIsaPoints(Image image, const SivrekFlashRecordStruct& areas, IsaPoints& points) {
  const MapDataStruct& isa = areas.ISA;
  const uint32_t count = isa.InUse ? isa.Records : 0;
  if (count == 0) return std::nullopt;
  if (isa.Start >= image.size()) return flash_texts::kOutsideFlash;
  // The smallest valid point has 12 bytes: a count above what the image can
  // hold must not reserve memory for it.
  const std::size_t fits = (image.size() - isa.Start) / (kPointHeaderSize + kEntrySize) + 1;
  points.rows.reserve(std::min<std::size_t>(count, fits));

  const EntrySlotCheck entry_check(HighestSpeedType(areas));
  float previous = -90.0f;
  uint64_t a = isa.Start;
  for (uint32_t i = 0; i < count; ++i) {
    if (a + kPointHeaderSize > image.size()) return flash_texts::kOutsideFlash;
    const auto address = static_cast<uint32_t>(a);
    const uint8_t* point = image.data() + a;
    const float lat = GetLeFloat(point);
    const float lon = GetLeFloat(point + 4);
    if (lat < points.lowest) points.lowest = lat;
    if (lat > points.highest) points.highest = lat;
    points.rows.push_back({address - isa.Start, lat});

    if (!GoodLatLon(lat, lon)) return flash_texts::IsaPointFault(1, i, address);
    if (lat < previous) return flash_texts::IsaPointFault(2, i, address);
    previous = lat;
    const uint32_t n = point[8] & 0x1Fu;
    const uint32_t kind = point[8] >> 5;
    if (n > kMaxEntries || n == 0 || kind > kMaxKind) {
      return flash_texts::IsaPointFault(3, i, address);
    }
    if (a + kPointHeaderSize + kEntrySize * n > image.size()) return flash_texts::kOutsideFlash;
    const bool all_slots_inside = a + kPointHeaderSize + kEntrySize * kEntrySlots <= image.size();
    if (all_slots_inside && !entry_check.AnyFault(point + kPointHeaderSize, n)) {
      a += kPointHeaderSize + kEntrySize * n;
      continue;
    }

    uint32_t previous_key = 0;
    for (uint32_t j = 0; j < n; ++j) {
      const uint8_t* entry = point + kPointHeaderSize + kEntrySize * j;
      const uint32_t key = entry[0] & 0x7Fu;
      const uint32_t speed_type = ((uint32_t{entry[0]} >> 7) << 8) | uint32_t{entry[1]};
      if (BeyondSpeedArea(areas.Speed, speed_type) || BeyondSpeedArea(areas.OldSpeed, speed_type)) {
        return flash_texts::IsaPointFault(4, i, address);
      }
      if (key < previous_key) return flash_texts::IsaPointFault(5, i, address);
      if (j > 0 && key == previous_key) return flash_texts::IsaPointFault(6, i, address);
      previous_key = key;
    }
    a += kPointHeaderSize + kEntrySize * n;
  }
  return std::nullopt;
}

Fault CheckIsaIndex(Image image, const MapDataStruct& isa_index, const IsaPoints& points) {
  if (isa_index.Records != kIndexEntries) return flash_texts::kIsaIndexSize;
  const auto entries = AreaRecords(image, isa_index.Start, kIndexEntries, kIndexEntrySize);
  if (!entries) return flash_texts::kOutsideFlash;
  const std::vector<IsaPointRow>& rows = points.rows;
  for (uint32_t i = 0; i < kIndexEntries; ++i) {
    const uint8_t* entry = entries->data() + std::size_t{i} * kIndexEntrySize;
    const uint32_t record = GetLeU24(entry);
    const uint32_t offset = GetLeU24(entry + 3);
    const int band = static_cast<int>(i) - kFirstBand;
    const double b = band / 10.0;
    // Bands outside the latitudes of the points are not compared, whatever their entries contain.
    if (!(points.lowest <= b && b <= points.highest)) continue;
    // An entry of zeros is passed over, although record 0 at offset 0 also names the first point.
    if (record == 0 && offset == 0) continue;
    // A record number beyond the walked points names no point at all.
    if (record >= rows.size() || rows[record].offset != offset) {
      return flash_texts::kIsaIndexOffset;
    }
    const double latitude = rows[record].latitude;
    // The entry must name the first point at or above the band limit. For 57.6, a point at 57.63
    // with the one before it at 57.58 passes. A named point at 57.55 fails here, and a point
    // before it at 57.61 fails in the test below.
    if (b > latitude + kLatitudeSlack) {
      return flash_texts::kIsaIndexTooHigh + flash_texts::Decimal(band) + " " + Coordinate(b) +
             " " + Coordinate(latitude);
    }
    // The first point has none before it.
    if (record > 0) {
      const double before = rows[record - 1].latitude;
      if (b < before - kLatitudeSlack) {
        return flash_texts::kIsaIndexTooLow + flash_texts::Decimal(band) + " " + Coordinate(b) +
               " " + Coordinate(before);
      }
    }
  }
  return std::nullopt;
}

}  // namespace flash_check
