// The names under which a packed data folder is offered to the support
// service: one per upload attempt.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace app {

// Upload attempts per send, and so archive names drawn per packing.
inline constexpr int32_t UploadAttempts = 3;

// "TripbookSite_Folder_" + the platform tag "MacOS", which is part of the name
// the support service receives whatever system packs the folder.
inline constexpr char ArchiveBaseName[] = "TripbookSite_Folder_MacOS";

// ArchiveBaseName + "_" + number + ".zip", the number in decimal.
std::string ArchiveName(int32_t number);

// UploadAttempts names with independent random numbers from 0 to 65535. The
// generator is seeded from platform::CurrentClock() on every call, so a test
// that installs a fixed clock gets fixed names.
std::vector<std::string> DrawArchiveNames();

}  // namespace app
