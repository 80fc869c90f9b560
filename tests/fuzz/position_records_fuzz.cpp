// Position records from arbitrary bytes: the 24-bit float form both ways, the record conversions,
// the one-line texts with the country lookup, speed codes, bearings and time stamps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "device/memory/position_codes.h"
#include "device/memory/position_conversions.h"
#include "device/memory/position_country.h"
#include "device/memory/position_pic32.h"
#include "device/memory/position_text.h"
#include "device/memory/position_timestamp.h"
#include "platform/datetime.h"

namespace {

template <typename Record>
Record Take(const uint8_t*& data, size_t& size) {
  Record record{};
  const size_t n = std::min(size, sizeof(Record));
  std::memcpy(&record, data, n);
  data += n;
  size -= n;
  return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Pic32 pic = Take<Pic32>(data, size);
  float value = 0;
  if (TryPic32ToFloat(pic, value) && std::isfinite(value)) {
    // A value read from the unit's form must survive the way back unchanged.
    float again = 0;
    if (!TryPic32ToFloat(FloatToPic32(value), again) || again != value) std::abort();
  }

  const KameraPos camera = Take<KameraPos>(data, size);
  const MemPos memory = Take<MemPos>(data, size);
  const FileRecord file = Take<FileRecord>(data, size);
  DisplayCam(camera);
  DisplayCam(file);
  DisplayCam(KameraPosToFileRecord(camera));
  DisplayCam(MemPosToFileRecord(memory));
  FileRecordToKameraPos(file);
  FileRecordToMemPos(file);

  float lat = 0;
  float lon = 0;
  std::memcpy(&lat, &file, sizeof lat);
  std::memcpy(&lon, reinterpret_cast<const uint8_t*>(&file) + 4, sizeof lon);
  GetCountry(lat, lon);

  const uint8_t code = size > 0 ? data[0] : 0;
  DecodeSpeedbits(code);
  SpeedTypeWeekday(code);
  BearingBitsToName(code);
  BearingToDegrees(code);
  GetXmlBearing(code);
  if (size >= 12) SpeedTypeFromAnswer(std::span<const uint8_t, 12>(data, 12));

  const TimeStamp stamp = Take<TimeStamp>(data, size);
  try {
    const TDateTime when = TimeStampToDateTime(stamp);
    DateTimeToTimeStamp(when);
  } catch (const platform::DateError&) {
    // Impossible dates are refused by raising; that is the expected answer.
  }
  return 0;
}
