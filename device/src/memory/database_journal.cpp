// The unit's driving journal across a Sivrek database installation. The journal area lies above
// every database area and never moves (the image edits keep it where it is), but a database
// image brings its own flash index, trimmed to the areas its catalogue line requires: programmed
// as it came, it would drop the journal area from the unit's index, and the unit would no longer
// find the points that are still in its flash.
#include <array>

#include "device/pathvane_sivrek.h"

bool TPathvaneSivrek::ReadUnitJournalArea(std::optional<MapDataStruct>& journal) {
  journal.reset();
  std::array<uint8_t, kFlashIndexSize> index{};
  if (!ReadFlash(0, kFlashIndexSize, index.data())) return false;
  if (LoadSivrekFlashMap(1, index) && SivrekFlashRecord.Log.InUse) journal = SivrekFlashRecord.Log;
  return true;
}

bool TPathvaneSivrek::CarryJournalArea(std::span<uint8_t> image, const MapDataStruct& journal) {
  if (!LoadSivrekFlashMap(1, image)) return false;
  constexpr auto kJournal = static_cast<uint8_t>(FlashAreaType::Log);
  for (FlashMapEntry& entry : SivrekFlashMap) {
    if (entry.MapData.InUse && entry.AreaType == kJournal) entry.MapData.InUse = false;
  }
  for (FlashMapEntry& entry : SivrekFlashMap) {
    if (entry.MapData.InUse) continue;
    entry.AreaType = kJournal;
    entry.MapData = journal;
    entry.MapData.InUse = true;
    return SaveSivrekFlashMap(image);
  }
  return false;
}
