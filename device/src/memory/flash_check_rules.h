// The rules of the flash content check, one function per kind of area. Each
// reads the image in place and returns the text of the first fault, or
// nothing when the area passes. Records that would lie outside the image are
// a fault of their own ("Datan ligger utanför flashminnets storlek").
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/memory/flash_map_structs.h"

namespace flash_check {

using Image = std::span<const uint8_t>;
using Fault = std::optional<std::string>;

// The bytes of `count` records of `size` bytes from `start`; nothing when
// they do not all lie inside the image.
std::optional<Image> AreaRecords(Image image, uint32_t start, uint64_t count, uint32_t size);

// Speed records: equal main and alternative speed (code 1), date or time
// code numbers beyond the DC and TC areas (code 2).
Fault CheckSpeedRecords(Image image, const SivrekFlashRecordStruct& areas);
// Camera area: room for its records plus `personal` slots, and valid
// coordinates in all of them.
Fault CheckCameraRecords(Image image, const MapDataStruct& cam, uint32_t personal);
// Pay stations: two valid sensing points 25 to 2500 m apart.
Fault CheckPayStations(Image image, const MapDataStruct& pay_stations);
// Inhibit or allow points: valid coordinates; `message` names the kind.
Fault CheckPoints(Image image, const MapDataStruct& points, const char* message);

// One row per ISA point: its byte offset from the area's Start and latitude.
struct IsaPointRow {
  uint32_t offset;
  float latitude;
};

struct IsaPoints {
  std::vector<IsaPointRow> rows;
  float lowest = 90.0f;
  float highest = -90.0f;
};

// Walks the ISA points, filling `points`; faults carry codes 1 to 6.
Fault CheckIsaPoints(Image image, const SivrekFlashRecordStruct& areas, IsaPoints& points);
// The latitude index against the walked points.
Fault CheckIsaIndex(Image image, const MapDataStruct& isa_index, const IsaPoints& points);

// A Pathvane database image: CFG header and MemPos records.
Fault CheckPathvaneImage(Image image);

}  // namespace flash_check
