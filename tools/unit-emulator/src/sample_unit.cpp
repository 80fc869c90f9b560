/*
 * Builds the memory images of a unit in use. Flash starts with a two-byte header whose second byte
 * counts the ten-byte area entries after it; these entries give the address ranges of the camera
 * and journal areas. SampleJournalUnit resets that count, adds the entries, fills both areas and
 * then writes the EEPROM fields that go with them. The Put helpers write in place without checking
 * bounds, so the images must already be large enough.
 */
#include "unit_emulator/sample_unit.h"

#include <algorithm>
#include <bit>

namespace tools::unit_emulator {

namespace {

constexpr uint32_t kCamStart = 0x400;
constexpr uint32_t kCameras = 40;
constexpr uint32_t kPersonalSlots = 10;
constexpr uint32_t kJournalStart = 0x20000;
constexpr uint32_t kJournalStop = 0x2FFFF;
constexpr uint32_t kJournalRecords = 100;

// Lowest byte first; bytes of the value above width are dropped. 0x20000 with width 3 becomes 00
// 00 02.
void PutLe(std::vector<uint8_t>& bytes, size_t at, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void PutFloat(std::vector<uint8_t>& bytes, size_t at, float value) {
  PutLe(bytes, at, std::bit_cast<uint32_t>(value), 4);
}

// A journal point in UTC, May 2026. Rec, reason and travel type as the 22-byte points keep them;
// the 19-byte points keep the point code that stands for them.
struct SamplePoint {
  float lat, lon, meter;
  uint8_t day, hour, minute;
  uint8_t rec, reason, travel, code;
};

// Codes: 0x10 start (travel type 1), 0x06 end, 0x3C button point (travel type 3).
constexpr SamplePoint kPoints[] = {
    {57.70f, 11.97f, 1000.0f, 1, 6, 0, 0, 0, 1, 0x10},
    {58.28f, 12.29f, 81000.0f, 1, 7, 10, 1, 0, 0, 0x06},
    {58.28f, 12.29f, 81000.0f, 2, 14, 0, 0, 0, 1, 0x10},
    {58.35f, 11.93f, 104000.0f, 2, 14, 35, 1, 0, 0, 0x06},
    {58.35f, 11.93f, 104000.0f, 3, 9, 15, 0, 0, 1, 0x10},
    {57.95f, 11.96f, 152000.0f, 3, 10, 0, 3, 8, 3, 0x3C},
};

// The year is stored as two digits, so 26, 5 is May 2026; the seconds are fixed at 0.
void PutStamp(std::vector<uint8_t>& bytes, size_t at, uint8_t day, uint8_t hour, uint8_t minute) {
  const uint8_t stamp[] = {26, 5, day, hour, minute, 0};
  std::copy(std::begin(stamp), std::end(stamp), bytes.begin() + static_cast<long>(at));
}

// Slots are packed without gaps: slot 2 starts 44 bytes into the journal with long points and 38
// with short ones. The two layouts also differ in order, as the long one puts the time stamp
// before the meter.
void PutPoint(std::vector<uint8_t>& flash, uint32_t slot, const SamplePoint& p, bool long_points) {
  const size_t at = kJournalStart + slot * (long_points ? 22 : 19);
  PutFloat(flash, at, p.lat);
  PutFloat(flash, at + 4, p.lon);
  if (long_points) {
    PutStamp(flash, at + 8, p.day, p.hour, p.minute);
    PutFloat(flash, at + 14, p.meter);
    const uint8_t tail[] = {p.rec, p.reason, 0, p.travel};  // driver 0
    std::copy(std::begin(tail), std::end(tail), flash.begin() + static_cast<long>(at + 18));
  } else {
    PutFloat(flash, at + 8, p.meter);
    PutStamp(flash, at + 12, p.day, p.hour, p.minute);
    flash[at + 18] = p.code;
  }
}

}  // namespace

void AddFlashArea(std::vector<uint8_t>& flash, uint8_t type, uint32_t first, uint32_t last,
                  uint32_t records) {
  // The count in flash[1] picks the free entry: the first goes to offset 2, the second to 12. It
  // is raised after the entry is filled in.
  const size_t at = 2 + size_t{flash[1]} * 10;
  flash[at] = type;
  PutLe(flash, at + 1, first, 3);
  PutLe(flash, at + 4, last, 3);
  PutLe(flash, at + 7, records, 3);
  ++flash[1];
}

void PutCamera(std::vector<uint8_t>& flash, uint32_t at, float lat, float lon, uint8_t speed,
               uint8_t flags) {
  PutFloat(flash, at, lat);
  PutFloat(flash, at + 4, lon);
  flash[at + 8] = speed;
  flash[at + 9] = flags;
}

UnitDescription SampleJournalUnit(UnitKind kind) {
  UnitDescription d = DescribeSivrek(kind, {.cam = true, .tripbook = true}, 1, 9);
  std::vector<uint8_t>& flash = d.flash;
  flash[0] = 1;
  flash[1] = 0;
  // The last address is inclusive: 50 slots of 10 bytes from 0x400 end at 0x5F3. The range takes
  // in the personal slots, but the record count covers the 40 cameras alone.
  AddFlashArea(flash, kCameraArea, kCamStart, kCamStart + (kCameras + kPersonalSlots) * 10 - 1,
               kCameras);
  AddFlashArea(flash, kJournalArea, kJournalStart, kJournalStop, kJournalRecords);
  for (uint32_t k = 0; k < kCameras; ++k) {
    PutCamera(flash, kCamStart + k * 10, 57.6f + 0.02f * static_cast<float>(k),
              11.9f + 0.01f * static_cast<float>(k), 70, 1);
  }
  // Personal positions follow directly after the cameras, at 0x400 + 400 = 0x590.
  const uint32_t personal = kCamStart + kCameras * 10;
  PutCamera(flash, personal, 59.3293f, 18.0686f, 50, 12);
  PutCamera(flash, personal + 10, 57.7089f, 11.9746f, 70, 2);
  PutCamera(flash, personal + 20, 55.6050f, 13.0038f, 90, 9);
  const bool long_points = kind == UnitKind::kSivrekPic32;
  for (uint32_t k = 0; k < std::size(kPoints); ++k) PutPoint(flash, k, kPoints[k], long_points);

  // Where and when the trip in progress stands, the journal's point count and the personal
  // positions after the cameras.
  std::vector<uint8_t>& ee = d.eeprom;
  PutFloat(ee, 0, 57.70f);
  PutFloat(ee, 4, 11.97f);
  PutStamp(ee, 10, 3, 10, 40);
  PutFloat(ee, 20, 188000.0f);
  // Must equal the number of points written to flash above, here 6.
  PutLe(ee, 26, std::size(kPoints), 2);  // TripbookCount
  PutLe(ee, 120, 3, 2);                  // PersonalCamPos
  // Comes after the other EEPROM writes so that it works on the finished contents.
  SealSivrekEeprom(ee);
  return d;
}

// Searches backwards for the last byte that is not 0xFF; base() is the position just after it.
// Bytes 01 FF 02 FF give 01 FF 02, and an image of nothing but 0xFF gives an empty result.
std::vector<uint8_t> UsedFlash(const UnitDescription& unit) {
  const auto last =
      std::find_if(unit.flash.rbegin(), unit.flash.rend(), [](uint8_t b) { return b != 0xFF; });
  return {unit.flash.begin(), last.base()};
}

}  // namespace tools::unit_emulator
