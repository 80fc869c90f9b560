// The flash index of a Sivrek unit (at flash address 0) and the decoded map
// of its data areas as the device object keeps it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "device/base/little_endian.h"

// Area type codes of the flash index. Codes above Allow may appear in an
// index; they fill no member of SivrekFlashRecordStruct.
enum class FlashAreaType : uint8_t {
  Cam = 0,
  Log = 1,
  ISA = 2,
  OldSpeed = 3,
  Stolen = 4,
  Speed = 5,
  TC = 6,
  DC = 7,
  Firmware = 8,
  BilTull = 9,
  ISA_Index = 10,
  Sound = 11,
  Inhibit = 12,
  Allow = 13,
};

inline constexpr std::size_t kFlashIndexMaxEntries = 16;

#pragma pack(push, 1)

// One entry of the flash index as stored.
struct FlashIndexEntry {
  uint8_t AreaType;
  LeU24 Start;    // first flash address
  LeU24 Stop;     // last flash address, inclusive
  LeU24 Records;  // number of records
};

// The flash index as stored: a format byte (1), the entry count (1-16) and
// room for 16 entries. Bytes after the last used entry are not interpreted.
struct FlashIndex {
  uint8_t Format;
  uint8_t Count;
  FlashIndexEntry Entries[kFlashIndexMaxEntries];
};

#pragma pack(pop)

static_assert(offsetof(FlashIndexEntry, AreaType) == 0);
static_assert(offsetof(FlashIndexEntry, Start) == 1);
static_assert(offsetof(FlashIndexEntry, Stop) == 4);
static_assert(offsetof(FlashIndexEntry, Records) == 7);
static_assert(sizeof(FlashIndexEntry) == 10);
static_assert(offsetof(FlashIndex, Format) == 0);
static_assert(offsetof(FlashIndex, Count) == 1);
static_assert(offsetof(FlashIndex, Entries) == 2);
static_assert(sizeof(FlashIndex) == 162);

inline constexpr std::size_t kFlashIndexSize = sizeof(FlashIndex);

// One area as the device object holds it.
struct MapDataStruct {
  bool InUse;        // the index has an entry for this area
  uint32_t Start;    // first flash address
  uint32_t Stop;     // last flash address, inclusive
  uint32_t Records;  // number of records
  uint8_t Index;     // position (0-based) of the entry in the flash index
};

// One entry of the device object's copy of the index, in index order.
struct FlashMapEntry {
  uint8_t AreaType;  // FlashAreaType code; 255 for an unused entry
  MapDataStruct MapData;
};

// The decoded areas, one member per area type. The member order differs from
// the code order for codes 8 to 10.
struct SivrekFlashRecordStruct {
  MapDataStruct Cam;
  MapDataStruct Log;
  MapDataStruct ISA;
  MapDataStruct OldSpeed;
  MapDataStruct Stolen;
  MapDataStruct Speed;
  MapDataStruct TC;
  MapDataStruct DC;
  MapDataStruct BilTull;
  MapDataStruct ISA_Index;
  MapDataStruct Firmware;
  MapDataStruct Sound;
  MapDataStruct Inhibit;
  MapDataStruct Allow;
};
