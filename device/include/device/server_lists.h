// Entries of the lists downloaded from the maker's web server: firmware
// images and databases offered for the connected unit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/datetime.h"

// Size of a firmware image buffer; bytes beyond the image are 0.
inline constexpr std::size_t kFirmwareBufferSize = 246912;
// Room of a database image buffer (16 MiB); offsets equal flash addresses.
inline constexpr std::size_t kDatabaseBufferSize = 16777216;

struct FirmwareListStruct {
  std::string Filename;     // file name on the server
  std::string Description;  // text shown to the user
  bool personal = false;    // made for this one unit
  // The downloaded image; empty until the entry is filled, then
  // kFirmwareBufferSize bytes, zero beyond the image.
  std::vector<uint8_t> buffer;
};

struct DatabaseListStruct {
  std::string Description;  // text shown to the user
  std::string Filename;     // name of the flash image inside the archive
  std::string ZipFilename;  // file name of the archive on the server
  TDateTime FileDate = 0;   // modification time of the image, from the archive
  uint32_t Filesize = 0;    // size of the downloaded archive
  bool Downloaded = false;  // buffer holds the finished image
  // The flash image; empty until the entry is filled, then
  // kDatabaseBufferSize bytes (allocated per entry, not per list).
  std::vector<uint8_t> buffer;
  uint32_t TopAddress = 0;                  // first address above the content of buffer
  uint32_t memsize = 0;                     // length of the image
  std::array<uint8_t, 256> RequiredArea{};  // by flash area type: 1 = needed
};
