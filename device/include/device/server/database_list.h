// An entry of the list of databases offered for the connected unit: where the
// database lies on the maker's web server and, once downloaded, its flash
// image. The downloader fills entries; the installer reads and grows the image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/datetime.h"

// Room of a database image buffer (16 MiB); offsets equal flash addresses.
// Installation grows an image inside this room (reserved position slots, the
// unit's personal positions), so a filled buffer always has this size.
inline constexpr std::size_t kDatabaseBufferSize = 16777216;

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

  // Gives buffer its full room, erased (0xFF), before an image is copied in
  // from address 0. Call it when the entry is filled, not when it is listed.
  void AllocateBuffer() { buffer.assign(kDatabaseBufferSize, 0xFF); }
};
