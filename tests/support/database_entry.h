// Database list entries for installation tests: a finished download of an image.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "device/server/database_list.h"
#include "platform/datetime.h"

namespace install_test {

// Builds a list entry that looks like a finished download of the image, and puts it into a device
// as its only, selected database.
inline DatabaseListStruct Downloaded(const std::vector<uint8_t>& image, uint32_t top) {
  DatabaseListStruct entry;
  entry.Description = "Testdatabas";
  entry.Filename = "test.bin";
  entry.ZipFilename = "test.zip";
  entry.FileDate = platform::EncodeDateTime(2026, 12, 1, 14, 5, 9);
  entry.AllocateBuffer();
  // Copying does not enlarge the buffer, so it must be allocated first and hold the whole image.
  std::copy(image.begin(), image.end(), entry.buffer.begin());
  entry.TopAddress = top;
  entry.memsize = static_cast<uint32_t>(image.size());
  entry.Downloaded = true;
  return entry;
}

inline void Offer(TPathvaneSivrek& device, DatabaseListStruct entry) {
  device.DatabaseList.clear();
  device.DatabaseList.push_back(std::move(entry));
  // Kept equal to the list's length.
  device.NumDB = 1;
  device.DatabaseListUsed = true;
}

}  // namespace install_test
