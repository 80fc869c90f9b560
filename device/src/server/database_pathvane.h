// The Pathvane database: the server's position file converted into the unit's
// own flash layout, a configuration record followed by short position records.
#pragma once

#include <cstdint>
#include <vector>

#include "device/server/server_lists.h"

namespace database_pathvane {

inline constexpr char kImageName[] = "Pathvane.OUT";
// Flash the unit gives its positions (the memory plan without a journal).
inline constexpr uint32_t kImageMemory = 540672;

// Reads the archive's first member as position records and fills `entry`
// (Filename, FileDate, Description, buffer, TopAddress, memsize, Downloaded).
// Archive and date errors are raised (zip_member::ZipError, platform::DateError).
void Convert(const std::vector<uint8_t>& archive, uint32_t flashsize, DatabaseListStruct& entry);

}  // namespace database_pathvane
