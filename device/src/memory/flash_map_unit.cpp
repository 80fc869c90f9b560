// Reading the used part of a connected unit's flash into an image.
#include <array>

#include "device/pathvane_sivrek.h"
#include "memory/flash_texts.h"

bool TPathvaneSivrek::LoadUsedFlash(std::span<uint8_t> buffer) {
  // Every range lands at its own address, so the buffer must reach its end.
  const auto read = [&](uint32_t from, uint32_t length) {
    if (length == 0) return true;
    if (uint64_t{from} + length > buffer.size()) return FailFlashMap(flash_texts::kOutsideFlash);
    return ReadFlash(from, length, buffer.data() + from);
  };
  if (IsSivrek) {
    std::array<uint8_t, kFlashIndexSize> index{};
    if (!ReadFlash(0, kFlashIndexSize, index.data())) return false;
    // The index as read from the unit; an invalid one means the whole flash is read.
    if (!LoadSivrekFlashMap(1, index)) return read(0, flashsize);
    if (!read(0, SivrekFlashFirstFree)) return false;
    const MapDataStruct& journal = SivrekFlashRecord.Log;
    if (journal.InUse && !read(journal.Start, journal.Stop - journal.Start + 1)) return false;
    return true;
  }
  if (IsPathvane) return read(0, flashsize);
  return true;
}
