// How many speed cameras of a downloaded database lie in each country.
#include <array>
#include <string>

#include "device/base/little_endian.h"
#include "device/base/record_bytes.h"
#include "device/journal/journal_geometry.h"
#include "device/memory/position_country.h"
#include "device/memory/position_pic32.h"
#include "device/memory/position_text.h"
#include "device/pathvane_sivrek.h"
#include "memory/database_texts.h"
#include "memory/flash_texts.h"

namespace {

// Both branches step through the image by this size, and the Pathvane branch also copies this many
// bytes into a MemPos.
constexpr uint32_t kRecordSize = 10;
// Byte offset of the first Pathvane position record. The record count is read from the two bytes
// at offset 0, so an image shorter than this is refused before that read.
constexpr uint32_t kPathvaneFirst = 16;

// The code is compared with the result of GetCountry, and the label is put straight in front of
// the number, which is why the labels end in a space. A counter's place in kCounters is also its
// place in the counts array.
struct Counter {
  const char* code;
  const char* label;
};

// In the order the lines are shown; "" collects every other code and no code.
constexpr std::array<Counter, 10> kCounters = {{{"se", "Svenska "},
                                                {"fi", "Finska "},
                                                {"no", "Norska "},
                                                {"dk", "Danska "},
                                                {"ee", "Estniska "},
                                                {"lv", "Lettiska "},
                                                {"lt", "Litauiska "},
                                                {"is", "Isländska "},
                                                {"fo", "Färöiska "},
                                                {"", "Övriga "}}};

// Adds one position to the counter of its country. The loop stops before the last entry, so a code
// that matches none of the first nine falls through to index 9.
void Count(std::array<uint32_t, kCounters.size()>& counts, float lat, float lon) {
  const std::string code = GetCountry(lat, lon);
  for (std::size_t k = 0; k + 1 < kCounters.size(); ++k) {
    if (code == kCounters[k].code) {
      ++counts[k];
      return;
    }
  }
  ++counts[kCounters.size() - 1];
}

}  // namespace

bool TPathvaneSivrek::DatabaseInfo(int32_t StringIndex) {
  ErrorString = database_texts::kBadStringIndex;
  if (NumDB <= 0 || StringIndex < 0 || StringIndex >= NumDB ||
      static_cast<std::size_t>(StringIndex) >= DatabaseList.size()) {
    return false;
  }
  ErrorString.clear();
  const std::span<const uint8_t> image(DatabaseList[static_cast<std::size_t>(StringIndex)].buffer);
  std::array<uint32_t, kCounters.size()> counts{};

  if (IsSivrek) {
    if (!LoadSivrekFlashMap(1, image)) return false;
    const MapDataStruct cam = SivrekFlashRecord.Cam;
    if (uint64_t{cam.Start} + uint64_t{cam.Records} * kRecordSize > image.size()) {
      return FailFlashMap(flash_texts::kOutsideFlash);
    }
    for (uint32_t k = 0; k < cam.Records; ++k) {
      const uint8_t* record = image.data() + cam.Start + uint64_t{k} * kRecordSize;
      const float lat = GetLeFloat(record);
      const float lon = GetLeFloat(record + 4);
      if (!GoodLatLon(lat, lon)) return false;
      Count(counts, lat, lon);
    }
  } else if (IsPathvane) {
    if (image.size() < kPathvaneFirst) return FailFlashMap(flash_texts::kInvalidDatabase);
    const uint16_t max_pos = GetLeU16(image.data());
    if (kPathvaneFirst + uint64_t{max_pos} * kRecordSize > image.size()) {
      return FailFlashMap(flash_texts::kInvalidDatabase);
    }
    for (uint32_t k = 0; k < max_pos; ++k) {
      MemPos position{};
      const uint8_t* record = image.data() + kPathvaneFirst + k * kRecordSize;
      std::copy_n(record, kRecordSize, RecordBytes(position).begin());
      const float lat = Pic32ToFloat(position.lat);
      const float lon = Pic32ToFloat(position.lon);
      if (!GoodLatLon(lat, lon)) {
        ErrorString = "Ogiltig koordinat på post " + std::to_string(k) + "/" +
                      std::to_string(max_pos) + " lat: " + FormatCoordinate(lat) +
                      " lon: " + FormatCoordinate(lon);
        ShowFailureMemo(ErrorString);
        return false;
      }
      Count(counts, lat, lon);
    }
  }

  ShowMemo(database_texts::kSpeedCameras);
  for (std::size_t k = 0; k < kCounters.size(); ++k) {
    if (counts[k] != 0) ShowMemo(kCounters[k].label + std::to_string(counts[k]));
  }
  return true;
}
