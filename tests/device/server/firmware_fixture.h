// A device object connected to one emulated unit and wired to the loopback
// web server and REST service, and the firmware images the server offers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "device/link/norcom_search.h"
#include "unit_emulator/emulated_unit.h"
#include "web_loopback.h"

namespace firmware_test {

namespace ue = tools::unit_emulator;

inline constexpr std::size_t kSmallProgram = 65536;
inline constexpr std::size_t kLargeProgram = 246784;
inline constexpr std::size_t kTrailer = 128;
inline constexpr std::size_t kPathvaneImage = 24274;

// A Sivrek firmware file: `program` bytes of pattern whose last byte is the
// XOR of the others (spoilt when `good_xor` is false), then the trailer text.
inline std::vector<uint8_t> SivrekFirmware(std::size_t program, const std::string& text,
                                           bool good_xor = true, unsigned seed = 7) {
  std::vector<uint8_t> file(program + kTrailer, 0);
  uint8_t x = 0;
  for (std::size_t i = 0; i + 1 < program; ++i) {
    file[i] = static_cast<uint8_t>((i * 31 + seed) % 253);
    x ^= file[i];
  }
  file[program - 1] = good_xor ? x : static_cast<uint8_t>(x ^ 0x5A);
  for (std::size_t i = 0; i < text.size() && i < kTrailer; ++i) {
    file[program + i] = static_cast<uint8_t>(text[i]);
  }
  return file;
}

// A Pathvane firmware image for hardware `hwid` with its 16-bit sum.
inline std::vector<uint8_t> PathvaneFirmware(uint8_t hwid, unsigned seed = 3,
                                             bool good_sum = true) {
  std::vector<uint8_t> image(kPathvaneImage, 0);
  for (std::size_t i = 0; i < 24272; ++i) image[i] = static_cast<uint8_t>((i * 7 + seed) % 251);
  image[9] = hwid;
  uint16_t sum = 0;
  for (std::size_t i = 0; i < 24272; ++i) sum = static_cast<uint16_t>(sum + image[i]);
  if (!good_sum) sum = static_cast<uint16_t>(sum + 1);
  image[24272] = static_cast<uint8_t>(sum);
  image[24273] = static_cast<uint8_t>(sum >> 8);
  return image;
}

inline ue::UnitDescription SivrekUnit(uint8_t hardware_version, bool tripbook = false) {
  ue::UnitDescription d =
      ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.tripbook = tripbook}, 1, 9);
  d.identification = ue::SivrekIdentification(ue::UnitKind::kSivrek32Mbit, {.tripbook = tripbook},
                                              1, 9, hardware_version);
  return d;
}

class FirmwareTest : public web_loopback::WebTest {
 protected:
  ~FirmwareTest() override {
    device_.reset();
    SetUsbSerialSearch(nullptr);
    search_.reset();
    unit_.reset();
  }

  // Puts the unit on the bus and connects to it.
  ue::EmulatedUnit& Connect(const ue::UnitDescription& description) {
    unit_ = std::make_unique<ue::EmulatedUnit>(description);
    search_ =
        std::make_unique<FixedUsbSerialSearch>(unit_->Path(), ue::IsFtdiKind(description.kind));
    SetUsbSerialSearch(search_.get());
    EXPECT_TRUE(device_->Connect(true, true, false, true)) << device_->ErrorString;
    return *unit_;
  }

  std::size_t Heard() const { return unit_->Heard().size(); }

  // The service's answer to ListSivrekFirmware.
  void Offer(const std::vector<std::string>& names) {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& name : names) list.push_back(name);
    web_->SetFirmwareAnswers(list.dump(), {});
  }

  std::unique_ptr<ue::EmulatedUnit> unit_;
  std::unique_ptr<FixedUsbSerialSearch> search_;
};

}  // namespace firmware_test
