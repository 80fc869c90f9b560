// A device object connected to one emulated unit and wired to the loopback
// web server and REST service.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "firmware_images.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_on_bus.h"
#include "web_loopback.h"

namespace firmware_test {

namespace ue = tools::unit_emulator;

class FirmwareTest : public web_loopback::WebTest, protected unit_test_support::UnitOnBus {
 protected:
  ~FirmwareTest() override {
    device_.reset();
    Unplug();
  }

  // Puts the unit on the bus and connects to it.
  ue::EmulatedUnit& Connect(const ue::UnitDescription& description) {
    Plug(description);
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
};

}  // namespace firmware_test
