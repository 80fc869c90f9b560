// Flash content rules for a Pathvane database image: the CFG header and the
// MemPos records after it.
#include <cstring>

#include "device/base/record_bytes.h"
#include "device/journal/journal_geometry.h"
#include "device/memory/position_pic32.h"
#include "device/memory/position_records.h"
#include "device/protocol/pathvane_structs.h"
#include "memory/flash_check_rules.h"
#include "memory/flash_texts.h"

namespace flash_check {
namespace {

constexpr uint32_t kRecordsStart = sizeof(CFG);
constexpr uint32_t kMemPosSize = sizeof(MemPos);
// MaxPos values that mark an erased or test-pattern memory.
constexpr uint16_t kPatternMaxPos[] = {0xFF55, 0xFFAA, 0xFFFF};
constexpr uint8_t kDatabaseMemoryType = 5;

}  // namespace

Fault CheckPathvaneImage(Image image) {
  if (image.size() < sizeof(CFG)) return flash_texts::kInvalidDatabase;
  CFG header{};
  std::memcpy(RecordBytes(header).data(), image.data(), sizeof(CFG));
  const uint16_t max_pos = header.MaxPos;
  for (uint16_t pattern : kPatternMaxPos) {
    if (max_pos == pattern) return flash_texts::kInvalidDatabase;
  }
  if (header.FlashLayoutVersion != 0 || header.MemoryType != kDatabaseMemoryType) {
    return flash_texts::kInvalidDatabase;
  }
  if (max_pos == 0) return flash_texts::kEmptyDatabase;
  // An image shorter than its records is no database.
  const auto records = AreaRecords(image, kRecordsStart, max_pos, kMemPosSize);
  if (!records) return flash_texts::kInvalidDatabase;
  for (std::size_t at = 0; at < records->size(); at += kMemPosSize) {
    MemPos position{};
    std::memcpy(RecordBytes(position).data(), records->data() + at, kMemPosSize);
    if (!GoodLatLon(Pic32ToFloat(position.lat), Pic32ToFloat(position.lon))) {
      return flash_texts::kBadCoordinate;
    }
  }
  return std::nullopt;
}

}  // namespace flash_check
