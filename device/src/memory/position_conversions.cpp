/*
 * Converts positions between the two unit record forms and FileRecord. Towards FileRecord, both
 * forms go through NewFileRecord, which adds the texts, dates and classes that a unit does not
 * store. In the other direction only coordinates, speed, heading and flags survive. The flag
 * tables are shared by both directions, so a changed pair affects reading and writing alike.
 */
#include "device/memory/position_conversions.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "device/base/record_bytes.h"
#include "device/memory/position_country.h"
#include "device/memory/position_pic32.h"
#include "device/memory/position_timestamp.h"
#include "platform/clock.h"

namespace {

// Windows-1252, as the units and the server's position files store text.
constexpr std::string_view kOwnPositionDescription = "Egenh\xE4ndigt sparad position";
constexpr int kValidityMonths = 120;

constexpr uint8_t kInUse = 0x01;

// KameraPos flags bit -> FileRecord Flags bit.
struct FlagPair {
  uint8_t unit_bit;
  uint8_t file_bit;
};
// The pairs use only the high four bits of the unit's byte, as the low four hold the heading. File
// bit 0x04 has no counterpart here and is lost on the way to a KameraPos.
constexpr FlagPair kKameraFlags[] = {{0x40, 0x02}, {0x20, 0x08}, {0x10, 0x10}};
constexpr FlagPair kMemFlags[] = {{0x10, 0x02}, {0x20, 0x08}, {0x40, 0x10}, {0x80, 0x04}};

template <std::size_t N>
uint8_t UnitToFileFlags(uint8_t unit_flags, const FlagPair (&pairs)[N]) {
  // The in-use bit has no unit bit behind it and is set for each converted position;
  // PersonalCamToStream skips records without it.
  uint8_t out = kInUse;
  for (const FlagPair& p : pairs) {
    if (unit_flags & p.unit_bit) out |= p.file_bit;
  }
  return out;
}

template <std::size_t N>
uint8_t FileToUnitFlags(const FileRecord& fr, const FlagPair (&pairs)[N]) {
  // Heading and flags share the byte without colliding, so 0x03 with file bit 0x08 becomes 0x23.
  uint8_t out = fr.Bearing & 0x0F;
  for (const FlagPair& p : pairs) {
    if (fr.Flags & p.file_bit) out |= p.unit_bit;
  }
  return static_cast<uint8_t>(out);
}

template <std::size_t N>
void PutText(char (&field)[N], std::string_view text) {
  // Clearing the field first and copying at most N - 1 bytes keeps a terminating zero; longer text
  // is cut.
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

std::string_view ShortNameFor(const std::string& country) {
  if (country == "se") return "Fartkamera";
  if (country == "no") return "Fotoboks";
  if (country == "fi") return "Kamera";
  return "Speedcam";
}

// The same date-time `months` later; the day is cut to the length of the target month.
TDateTime AddMonths(TDateTime dt, int months) {
  platform::DateParts date;
  platform::TimeParts time;
  platform::DecodeDateTime(dt, date, time);
  // Counting months from zero lets the division carry the year: December plus one month leaves
  // remainder 0, which is January of the next year.
  const int total = date.year * 12 + (date.month - 1) + months;
  const int year = total / 12;
  const int month = total % 12 + 1;
  // 29 February plus 120 months becomes 28 February when the target year is not a leap year.
  int day = date.day;
  while (day > 28 && !platform::IsValidDate(year, month, day)) --day;
  return platform::EncodeDateTime(year, month, day, time.hour, time.minute, time.second,
                                  time.millisecond);
}

// Everything a unit's position does not carry.
FileRecord NewFileRecord(Pic32 lat, Pic32 lon, const std::string& country, uint8_t bearing_bits,
                         uint8_t speed, uint8_t flags) {
  FileRecord fr;
  // The record is later written out as raw bytes, so fields not set below must be zero. This has
  // to come before the assignments.
  std::ranges::fill(RecordBytes(fr), uint8_t{0});
  fr.Latitude = lat;
  fr.Longitude = lon;
  fr.Bearing = bearing_bits & 0x0F;
  fr.SpeedLimit = speed;
  fr.Flags = flags;
  PutText(fr.CountryCode, country);
  PutText(fr.ShortName, ShortNameFor(country));
  PutText(fr.Description, kOwnPositionDescription);
  // The clock is read once so that the start and end of validity count from the same instant.
  const TDateTime now = platform::CurrentClock().Now();
  fr.Modified = DateTimeToTimeStamp(now);
  fr.ValidStart = fr.Modified;
  fr.ValidStop = DateTimeToTimeStamp(AddMonths(now, kValidityMonths));
  fr.PosClass = 1;
  fr.PosSubClass = 1;
  fr.PosSource = 2;
  fr.ReliablePos = 254;
  fr.LatChange = FloatToPic32(0.0f);
  fr.LonChange = FloatToPic32(0.0f);
  return fr;
}

}  // namespace

FileRecord KameraPosToFileRecord(const KameraPos& kp) {
  // The unit's floats serve the country lookup directly and are converted to Pic32 only for
  // storage.
  return NewFileRecord(FloatToPic32(kp.lat), FloatToPic32(kp.lon), GetCountry(kp.lat, kp.lon),
                       kp.flags, kp.Speed, UnitToFileFlags(kp.flags, kKameraFlags));
}

FileRecord MemPosToFileRecord(const MemPos& mp) {
  // The coordinates are already Pic32 and are passed on bit for bit; only the country lookup needs
  // floats.
  return NewFileRecord(mp.lat, mp.lon, GetCountry(Pic32ToFloat(mp.lat), Pic32ToFloat(mp.lon)),
                       mp.memflags, mp.memspeed, UnitToFileFlags(mp.memflags, kMemFlags));
}

KameraPos FileRecordToKameraPos(const FileRecord& fr) {
  KameraPos kp;
  kp.lat = Pic32ToFloat(fr.Latitude);
  kp.lon = Pic32ToFloat(fr.Longitude);
  kp.Speed = static_cast<uint8_t>(fr.SpeedLimit & 0xFF);
  kp.flags = FileToUnitFlags(fr, kKameraFlags);
  return kp;
}

MemPos FileRecordToMemPos(const FileRecord& fr) {
  MemPos mp;
  mp.lat = fr.Latitude;
  mp.lon = fr.Longitude;
  mp.memflags = FileToUnitFlags(fr, kMemFlags);
  mp.memspeed = static_cast<uint8_t>(fr.SpeedLimit & 0xFF);
  return mp;
}
