// A unit described by its identification record, through the same steps Connect takes.
#include "device/protocol/offline_unit.h"

#include <algorithm>
#include <array>
#include <utility>

#include "device/base/record_bytes.h"
#include "device/pathvane_sivrek.h"
#include "protocol/connect_steps.h"

void DescribeSivrekUnit(TPathvaneSivrek& device, const SIVREK_TYPE& id) {
  device.IsPathvane = false;
  device.Sivrek_Type = id;
  connect_steps::ApplySivrekType(device);
  connect_steps::ApplySivrekModel(device);
}

void DescribePathvaneUnit(TPathvaneSivrek& device, std::span<const uint8_t, sizeof(D18)> received,
                          std::optional<OlderPathvaneMemory> older_memory) {
  device.IsSivrek = false;
  std::array<uint8_t, sizeof(D18)> bytes{};
  std::copy(received.begin(), received.end(), bytes.begin());
  // The year arrives most significant byte first; Connect turns it the same way.
  std::swap(bytes[9], bytes[10]);
  std::copy(bytes.begin(), bytes.end(), RecordBytes(device.Pathvane_Type).begin());
  connect_steps::ApplyPathvaneType(device);
  if (older_memory) {
    connect_steps::SetOlderPathvaneMemory(device, static_cast<uint8_t>(*older_memory));
  } else {
    connect_steps::SetCurrentPathvaneMemory(device);
  }
  device.IsPathvane = true;
  connect_steps::ApplyPathvaneGeometry(device);
  connect_steps::SetPathvaneEepromSize(device);
  connect_steps::ApplyPathvaneVersion(device);
}
