// Editing Sivrek flash images through their index: removing an area and
// closing the gap, growing the camera area, and finding the top address.
//
// Every edit is checked before the image is touched: the moved areas must
// lie inside the image and the new index must pass the same validation as
// a loaded one. Areas move in place, in an order that never overwrites a
// source before it is read, so no copy of the image is needed.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "memory/flash_texts.h"

namespace {

constexpr uint8_t kJournalType = static_cast<uint8_t>(FlashAreaType::Log);
constexpr uint8_t kErased = 0xFF;
constexpr uint32_t kCamRecordSize = 10;

struct AreaMove {
  uint32_t from;
  uint32_t to;
  uint32_t length;
};

// Sources are read from the first `image_size` bytes (the image proper);
// destinations may use the whole buffer.
bool MovesFit(const std::vector<AreaMove>& moves, std::size_t buffer_size, uint32_t image_size) {
  const uint64_t source_end = std::min<uint64_t>(buffer_size, image_size);
  return std::all_of(moves.begin(), moves.end(), [&](const AreaMove& m) {
    return uint64_t{m.from} + m.length <= source_end && uint64_t{m.to} + m.length <= buffer_size;
  });
}

// Moves towards lower addresses go lowest first, moves towards higher
// addresses highest first; the areas do not overlap, so no area is
// overwritten before it has moved.
void ApplyMoves(std::vector<AreaMove> moves, std::span<uint8_t> buffer) {
  std::sort(moves.begin(), moves.end(),
            [](const AreaMove& a, const AreaMove& b) { return a.from < b.from; });
  const bool upwards = !moves.empty() && moves.front().to > moves.front().from;
  if (upwards) std::reverse(moves.begin(), moves.end());
  for (const AreaMove& m : moves) std::memmove(&buffer[m.to], &buffer[m.from], m.length);
}

}  // namespace

bool TPathvaneSivrek::RemoveSivrekFlashRecord(std::span<uint8_t> buffer, uint8_t rec,
                                              uint32_t memsize) {
  if (!LoadSivrekFlashMap(1, buffer)) return false;

  std::array<FlashMapEntry, kFlashIndexMaxEntries> kept{};
  std::size_t count = 0;
  bool found = false;
  uint32_t removed_start = 0;
  uint32_t removed_length = 0;
  for (const FlashMapEntry& entry : SivrekFlashMap) {
    if (!entry.MapData.InUse) continue;
    if (entry.AreaType == rec) {
      // With several areas of that type, all go and the last one's place counts.
      found = true;
      removed_start = entry.MapData.Start;
      removed_length = entry.MapData.Stop - entry.MapData.Start + 1;
      continue;
    }
    kept[count++] = entry;
  }
  if (!found) return false;

  std::vector<AreaMove> moves;
  for (std::size_t k = 0; k < count; ++k) {
    MapDataStruct& area = kept[k].MapData;
    if (kept[k].AreaType == kJournalType || area.Start < removed_start) continue;
    moves.push_back({area.Start, area.Start - removed_length, area.Stop - area.Start + 1});
    area.Start -= removed_length;
    area.Stop -= removed_length;
  }
  if (!MovesFit(moves, buffer.size(), memsize)) return FailFlashMap(flash_texts::kOutsideFlash);
  if (!ApplySivrekFlashIndex(std::span(kept).first(count), false)) return false;

  ApplyMoves(std::move(moves), buffer);
  // The bytes left behind at the old top keep their contents.
  return SaveSivrekFlashMap(buffer);
}

uint32_t TPathvaneSivrek::FindSivrekFlashTopAddress(std::span<const uint8_t> buffer) {
  LoadSivrekFlashMap(1, buffer);
  uint32_t top = 0;
  for (const FlashMapEntry& entry : SivrekFlashMap) {
    if (entry.MapData.InUse && entry.AreaType != kJournalType) {
      top = std::max(top, entry.MapData.Stop + 1);
    }
  }
  return top;
}

bool TPathvaneSivrek::ReserveSivrekSpeedcamMemory(std::span<uint8_t> buffer, int32_t num,
                                                  uint32_t memsize) {
  if (num < 0) return false;
  if (num == 0) return true;
  if (!LoadSivrekFlashMap(1, buffer)) return false;
  const MapDataStruct cam = SivrekFlashRecord.Cam;
  if (!cam.InUse) return false;

  const uint64_t first_slot = uint64_t{cam.Stop} + 1;
  const uint64_t length = uint64_t(num) * kCamRecordSize;
  // The new slots, and with them every moved area, must stay inside the buffer
  // and inside 32-bit addresses.
  if (first_slot + length > buffer.size() || first_slot + length > UINT32_MAX) {
    return FailFlashMap(flash_texts::kOutsideFlash);
  }
  const auto grow = static_cast<uint32_t>(length);
  const auto a = static_cast<uint32_t>(first_slot);

  std::array<FlashMapEntry, kFlashIndexMaxEntries> entries = SivrekFlashMap;
  const std::size_t count = SivrekFlashRecords;
  entries[cam.Index].MapData.Stop += grow;
  std::vector<AreaMove> moves;
  for (std::size_t k = 0; k < count; ++k) {
    MapDataStruct& area = entries[k].MapData;
    if (entries[k].AreaType == kJournalType || area.Start < a) continue;
    const uint32_t area_length = area.Stop - area.Start + 1;
    if (uint64_t{area.Stop} + grow > UINT32_MAX) return FailFlashMap(flash_texts::kOutsideFlash);
    moves.push_back({area.Start, area.Start + grow, area_length});
    area.Start += grow;
    area.Stop += grow;
  }
  if (!MovesFit(moves, buffer.size(), memsize)) return FailFlashMap(flash_texts::kOutsideFlash);
  if (!ApplySivrekFlashIndex(std::span(entries).first(count), false)) return false;

  ApplyMoves(std::move(moves), buffer);
  std::fill_n(buffer.begin() + a, grow, kErased);
  return SaveSivrekFlashMap(buffer);
}
