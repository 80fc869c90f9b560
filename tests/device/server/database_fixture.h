// A Sivrek or Pathvane device object (no unit attached) wired to the loopback
// web server, with the database images and archives the server offers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database_image.h"
#include "test_zip.h"
#include "web_loopback.h"

namespace database_test {

// The unit the catalogue lines below are made for: config 00 02 02, firmware 1.9.
inline constexpr char kUnit[] =
    "000202"
    "0109";

// A database image with every checked area and a stolen-unit area.
inline std::vector<uint8_t> DatabaseBytes() {
  database_image::DatabaseImage image;
  image.Area(FlashAreaType::Stolen, 0x5000, 0x50FF, 0);
  return image.bytes;
}

inline std::vector<uint8_t> Archive(const std::string& member, std::vector<uint8_t> bytes,
                                    bool deflate = true) {
  test_zip::Entry entry;
  entry.name = member;
  entry.data = std::move(bytes);
  entry.deflate = deflate;
  return test_zip::Make({entry});
}

class SivrekDatabaseTest : public web_loopback::WebTest {
 protected:
  SivrekDatabaseTest() {
    device_->IsSivrek = true;
    device_->flashsize = database_image::kFlashSize;
    device_->Sivrek_Type.Ver_Hi = 1;
    device_->Sivrek_Type.Ver_Lo = 9;
    device_->Sivrek_Type.HW_Ver = 1;
    device_->Sivrek_Type.config_hi.Data = 0x00;
    device_->Sivrek_Type.config_lo.Data = 0x02;
    device_->Sivrek_Type.software_config.Data = 0x02;
  }

  void Catalogue(const std::string& lines) {
    Serve("sivrek.txt", "MIN_VER 1.0\r\nCURRENT_VER 1.9\r\n" + lines);
  }

  // Types of the areas in the flash index of `image`.
  std::vector<int> AreaTypes(const std::vector<uint8_t>& image) {
    std::vector<int> types;
    if (!device_->LoadSivrekFlashMap(1, image)) return types;
    for (const FlashMapEntry& entry : device_->SivrekFlashMap) {
      if (entry.MapData.InUse) types.push_back(entry.AreaType);
    }
    return types;
  }
};

}  // namespace database_test
