// The device object's position-record operations: they need no unit and no object
// state, and delegate to the position modules.
#include "device/memory/position_codes.h"
#include "device/memory/position_conversions.h"
#include "device/memory/position_country.h"
#include "device/memory/position_pic32.h"
#include "device/memory/position_text.h"
#include "device/memory/position_timestamp.h"
#include "device/pathvane_sivrek.h"

Pic32 TPathvaneSivrek::FloatToPic32(float Value) {
  // The leading :: picks the free function. Without it the name would find this member again and
  // the call would recurse without end; the same holds for the methods below.
  return ::FloatToPic32(Value);
}

float TPathvaneSivrek::Pic32ToFloat(const Pic32& Value) {
  // A value that TryPic32ToFloat refuses comes back as NaN here, without any other sign of
  // failure.
  return ::Pic32ToFloat(Value);
}

bool TPathvaneSivrek::TryPic32ToFloat(const Pic32& Value, float& AResult) {
  return ::TryPic32ToFloat(Value, AResult);
}

TimeStamp TPathvaneSivrek::DateTimeToTimeStamp(TDateTime dt) {
  // A NaN, an infinity or a date outside the years 1 to 9999 gives a stamp with Year 0.
  return ::DateTimeToTimeStamp(dt);
}

TDateTime TPathvaneSivrek::TimeStampToDateTime(const TimeStamp& ts) {
  return ::TimeStampToDateTime(ts);
}

FileRecord TPathvaneSivrek::KameraPosToFileRecord(const KameraPos& kp) {
  return ::KameraPosToFileRecord(kp);
}

KameraPos TPathvaneSivrek::FileRecordToKameraPos(const FileRecord& fr) {
  return ::FileRecordToKameraPos(fr);
}

FileRecord TPathvaneSivrek::MemPosToFileRecord(const MemPos& mp) {
  return ::MemPosToFileRecord(mp);
}

MemPos TPathvaneSivrek::FileRecordToMemPos(const FileRecord& fr) {
  return ::FileRecordToMemPos(fr);
}

uint16_t TPathvaneSivrek::DecodeSpeedbits(uint8_t data) {
  return ::DecodeSpeedbits(data);
}

float TPathvaneSivrek::BearingToDegrees(uint8_t charbear) {
  return ::BearingToDegrees(charbear);
}

uint8_t TPathvaneSivrek::GetXmlBearing(uint8_t b) {
  return ::GetXmlBearing(b);
}

std::string TPathvaneSivrek::BearingBitsToName(uint8_t Bearing) {
  return ::BearingBitsToName(Bearing);
}

bool TPathvaneSivrek::PointInPoly(float Lat, float Lon, std::span<const float> LatArray,
                                  std::span<const float> LonArray) {
  // Arrays of unequal length are used up to the end of the shorter one, and an empty array
  // contains no point.
  return ::PointInPoly(Lat, Lon, LatArray, LonArray);
}

std::string TPathvaneSivrek::GetCountry(float lat, float lon) {
  return ::GetCountry(lat, lon);
}

std::string TPathvaneSivrek::DisplayCam(const FileRecord& CamPos) {
  // The coordinates of a FileRecord are stored as Pic32, so one that cannot be decoded shows as
  // NAN in the text.
  return ::DisplayCam(CamPos);
}

std::string TPathvaneSivrek::DisplayCam(const KameraPos& CamPos) {
  // Here the coordinates are floats already, and the bearing is taken from the flags field.
  return ::DisplayCam(CamPos);
}
