// JournalTest with an emulated unit on the "USB bus": the test builds the
// unit's journal memories, plugs it in and connects the device object to it.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "journal_fixture.h"
#include "journal_images.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_on_bus.h"

namespace ue = tools::unit_emulator;

class JournalUnitTest : public JournalTest, protected unit_test_support::UnitOnBus {
 protected:
  ~JournalUnitTest() override {
    // The device disconnects while the unit is still there to hear it.
    device_.reset();
    Unplug();
  }

  static ue::UnitDescription Sivrek(ue::UnitKind kind, bool tripbook = true) {
    return ue::DescribeSivrek(kind, {.tripbook = tripbook}, 1, 9);
  }

  // Lays `image` over the unit's flash from address 0.
  static void PutFlash(ue::UnitDescription& unit, const std::vector<uint8_t>& image) {
    std::copy(image.begin(), image.end(), unit.flash.begin());
  }

  // Plugs the unit in and connects to it.
  void Connect(const ue::UnitDescription& description) {
    Plug(description);
    ASSERT_TRUE(device_->Connect(true, true, false, false)) << device_->ErrorString;
  }
};
