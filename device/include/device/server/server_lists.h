// Entries of the lists downloaded from the maker's web server: firmware
// images here, databases in device/database_list.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/server/database_list.h"

// Size of a firmware image buffer; bytes beyond the image are 0.
inline constexpr std::size_t kFirmwareBufferSize = 246912;

struct FirmwareListStruct {
  std::string Filename;     // file name on the server
  std::string Description;  // text shown to the user
  bool personal = false;    // made for this one unit
  // The version "quillon/fw.txt" gives a Pathvane file; 0.0 for Sivrek files, whose list names
  // no version.
  uint8_t VerHi = 0;
  uint8_t VerLo = 0;
  // The downloaded image; empty until the entry is filled, then
  // kFirmwareBufferSize bytes, zero beyond the image.
  std::vector<uint8_t> buffer;
};
