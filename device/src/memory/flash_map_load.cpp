// Loading, validating, listing and writing the flash index of a Sivrek unit.
#include <algorithm>
#include <array>
#include <cstring>

#include "device/base/record_bytes.h"
#include "device/pathvane_sivrek.h"
#include "memory/flash_texts.h"

namespace {

constexpr uint8_t kJournalType = static_cast<uint8_t>(FlashAreaType::Log);
constexpr uint8_t kNoAreaType = 255;

// The member of SivrekFlashRecordStruct that an area type code fills; null
// for codes without one.
MapDataStruct* MemberForType(SivrekFlashRecordStruct& areas, uint8_t type) {
  switch (static_cast<FlashAreaType>(type)) {
    case FlashAreaType::Cam:
      return &areas.Cam;
    case FlashAreaType::Log:
      return &areas.Log;
    case FlashAreaType::ISA:
      return &areas.ISA;
    case FlashAreaType::OldSpeed:
      return &areas.OldSpeed;
    case FlashAreaType::Stolen:
      return &areas.Stolen;
    case FlashAreaType::Speed:
      return &areas.Speed;
    case FlashAreaType::TC:
      return &areas.TC;
    case FlashAreaType::DC:
      return &areas.DC;
    case FlashAreaType::Firmware:
      return &areas.Firmware;
    case FlashAreaType::BilTull:
      return &areas.BilTull;
    case FlashAreaType::ISA_Index:
      return &areas.ISA_Index;
    case FlashAreaType::Sound:
      return &areas.Sound;
    case FlashAreaType::Inhibit:
      return &areas.Inhibit;
    case FlashAreaType::Allow:
      return &areas.Allow;
  }
  return nullptr;
}

// Both ends count as part of the area: Stop is its last address, not the one after it.
bool Contains(const MapDataStruct& area, uint32_t address) {
  return area.Start <= address && address <= area.Stop;
}

}  // namespace

bool TPathvaneSivrek::FailFlashMap(const std::string& Text) {
  Error = flash_texts::kFlashError;
  ErrorString = Text;
  return false;
}

// Source 0 reads the index from the unit and ignores Buffer; any other value takes it from Buffer.
// ApplySivrekFlashIndex then judges the areas and fills the members.
bool TPathvaneSivrek::LoadSivrekFlashMap(uint8_t Source, std::span<const uint8_t> Buffer,
                                         bool Verbose) {
  if (!IsSivrek) return false;
  FlashIndex index{};
  auto index_bytes = RecordBytes(index);
  if (Source == 0) {
    if (!ReadFlash(0, kFlashIndexSize, index_bytes.data())) return false;
  } else {
    // An image too short to hold the index is refused like a bad index.
    if (Buffer.size() < kFlashIndexSize) return FailFlashMap(flash_texts::kInvalidContent);
    std::memcpy(index_bytes.data(), Buffer.data(), kFlashIndexSize);
  }
  // The count must be checked before the copy loop, which uses it as the bound for both
  // index.Entries and entries.
  if (index.Format != 1 || index.Count == 0 || index.Count > kFlashIndexMaxEntries) {
    // Nothing of an earlier index may outlive a rejected one.
    SivrekFlashMap.fill(FlashMapEntry{kNoAreaType, MapDataStruct{}});
    SivrekFlashRecord = SivrekFlashRecordStruct{};
    SivrekFlashFirstFree = 0;
    SivrekFlashFreeMemory = 0;
    return FailFlashMap(flash_texts::kInvalidContent);
  }
  std::array<FlashMapEntry, kFlashIndexMaxEntries> entries{};
  for (std::size_t k = 0; k < index.Count; ++k) {
    const FlashIndexEntry& stored = index.Entries[k];
    entries[k].AreaType = stored.AreaType;
    entries[k].MapData.Start = stored.Start;
    entries[k].MapData.Stop = stored.Stop;
    entries[k].MapData.Records = stored.Records;
  }
  return ApplySivrekFlashIndex(std::span(entries).first(index.Count), Verbose);
}

// Clears the earlier state, then checks each area on its own, against the others and against the
// space available. A refusal midway can leave the members partly filled, so they count as a valid
// map only after a true result.
bool TPathvaneSivrek::ApplySivrekFlashIndex(std::span<const FlashMapEntry> Entries, bool Verbose) {
  SivrekFlashMap.fill(FlashMapEntry{kNoAreaType, MapDataStruct{}});
  SivrekFlashRecord = SivrekFlashRecordStruct{};
  SivrekFlashFirstFree = 0;
  SivrekFlashFreeMemory = 0;
  if (Entries.empty() || Entries.size() > kFlashIndexMaxEntries) {
    return FailFlashMap(flash_texts::kInvalidContent);
  }
  SivrekFlashRecords = static_cast<uint8_t>(Entries.size());

  for (std::size_t k = 0; k < Entries.size(); ++k) {
    FlashMapEntry& entry = SivrekFlashMap[k];
    entry.AreaType = Entries[k].AreaType;
    entry.MapData = Entries[k].MapData;
    entry.MapData.InUse = true;
    entry.MapData.Index = static_cast<uint8_t>(k);
    const MapDataStruct& area = entry.MapData;
    // Checked before the addition below: a Stop under flashsize cannot wrap when 1 is added.
    if (area.Stop >= flashsize) return FailFlashMap(flash_texts::kOutsideFlash);
    // The journal bounds the free space from above, through top further down. Counted here, it
    // would put the first free address behind its own Stop, and an index with a journal would be
    // refused as over-addressed.
    if (entry.AreaType != kJournalType) {
      SivrekFlashFirstFree = std::max(SivrekFlashFirstFree, area.Stop + 1);
    }
    // The sum is taken in 64 bits so that a large Start cannot wrap and pass. Start 100 with 10
    // records needs a Stop of at least 110. With 0 records this still refuses a Stop below Start,
    // which the overlap test relies on.
    if (uint64_t{area.Stop} < uint64_t{area.Start} + area.Records) {
      return FailFlashMap(flash_texts::kBadStartStop);
    }
    // Types without a member stay in SivrekFlashMap and take part in the checks. When a type
    // occurs twice, the later entry fills the member.
    if (MapDataStruct* member = MemberForType(SivrekFlashRecord, entry.AreaType)) {
      *member = area;
    }
  }

  // Both orders of a pair are needed, because only the ends of b are looked up in a. With a at 100
  // to 199 and b at 50 to 300, neither end of b lies in a; the swapped pair finds 100 inside 50 to
  // 300.
  for (std::size_t i = 0; i < Entries.size(); ++i) {
    for (std::size_t j = 0; j < Entries.size(); ++j) {
      if (i == j) continue;
      const MapDataStruct& a = SivrekFlashMap[i].MapData;
      const MapDataStruct& b = SivrekFlashMap[j].MapData;
      if (Contains(a, b.Start) || Contains(a, b.Stop)) return FailFlashMap(flash_texts::kOverlap);
    }
  }

  // Without a journal the whole flash is the limit. An area above the journal is caught here too:
  // its Stop + 1 has raised SivrekFlashFirstFree past top - 1.
  const uint32_t top = SivrekFlashRecord.Log.InUse ? SivrekFlashRecord.Log.Start : flashsize;
  // A journal starting at address 0 leaves no byte below it (top - 1 would wrap).
  if (top == 0 || top - 1 < SivrekFlashFirstFree) {
    return FailFlashMap(flash_texts::kOverAddressed);
  }
  SivrekFlashFreeMemory = (top - 1) - SivrekFlashFirstFree;

  if (Verbose) {
    ShowMemo(flash_texts::kFreeMemory + flash_texts::Decimal(SivrekFlashFreeMemory));
    const SivrekFlashRecordStruct& r = SivrekFlashRecord;
    ShowMapDataStruct("Fartkameror", r.Cam);
    ShowMapDataStruct("Körjournal", r.Log);
    ShowMapDataStruct("ISA Punkter", r.ISA);
    ShowMapDataStruct("Hastighetsdata (gammal)", r.OldSpeed);
    ShowMapDataStruct("Stulna", r.Stolen);
    ShowMapDataStruct("Hastighetsdata", r.Speed);
    ShowMapDataStruct("Tidsdata", r.TC);
    ShowMapDataStruct("Datumdata", r.DC);
    ShowMapDataStruct("Betalstationer", r.BilTull);
    ShowMapDataStruct("ISA Index", r.ISA_Index);
    ShowMapDataStruct("Firmware", r.Firmware);
    ShowMapDataStruct("Ljudfiler", r.Sound);
    ShowMapDataStruct("Inhibit", r.Inhibit);
    ShowMapDataStruct("Allow", r.Allow);
  }
  return true;
}

void TPathvaneSivrek::ShowMapDataStruct(const std::string& Name, const MapDataStruct& MapData) {
  if (!MapData.InUse) {
    ShowMemo("Flashdata (" + Name + "), saknas");
    return;
  }
  ShowMemo("Flashdata (" + Name + ") har följande data:");
  ShowMemo("Startadress: " + flash_texts::HexAddress(MapData.Start));
  ShowMemo("Slutadress: " + flash_texts::HexAddress(MapData.Stop));
  ShowMemo("Antal poster: " + flash_texts::Decimal(MapData.Records));
  ShowMemo("Indexnummer: " + flash_texts::Decimal(MapData.Index));
}

// Writes the index into the caller's image, not to the unit, and then rebuilds the members from
// that image.
bool TPathvaneSivrek::SaveSivrekFlashMap(std::span<uint8_t> Buffer) {
  if (Buffer.size() < kFlashIndexSize) return FailFlashMap(flash_texts::kInvalidContent);
  FlashIndex index{};
  std::memcpy(RecordBytes(index).data(), Buffer.data(), kFlashIndexSize);
  index.Format = 1;
  uint8_t written = 0;
  for (const FlashMapEntry& entry : SivrekFlashMap) {
    if (!entry.MapData.InUse) continue;
    const MapDataStruct& area = entry.MapData;
    // A value that does not fit 24 bits would be stored cut and name another
    // address; refuse before anything is written.
    if (area.Start > 0xFFFFFF || area.Stop > 0xFFFFFF || area.Records > 0xFFFFFF) {
      return FailFlashMap(flash_texts::kOutsideFlash);
    }
    // Used slots are packed together: with slots 0 and 2 in use, slot 2 becomes entry 1 and Count
    // becomes 2.
    FlashIndexEntry& stored = index.Entries[written++];
    stored.AreaType = entry.AreaType;
    stored.Start = area.Start;
    stored.Stop = area.Stop;
    stored.Records = area.Records;
  }
  index.Count = written;
  // Bytes after the last entry written keep their contents.
  const std::size_t length = 2 + static_cast<std::size_t>(written) * sizeof(FlashIndexEntry);
  std::memcpy(Buffer.data(), RecordBytes(index).data(), length);
  // The reload applies the full set of checks; when it refuses, Buffer already holds the new
  // index. A map without used slots ends here as well, since Count 0 is refused.
  return LoadSivrekFlashMap(1, Buffer);
}
