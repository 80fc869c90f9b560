// JournalTest with an emulated unit on the "USB bus": the test builds the
// unit's journal memories, plugs it in and connects the device object to it.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "device/link/norcom.h"
#include "device/link/norcom_search.h"
#include "journal_fixture.h"
#include "journal_images.h"
#include "unit_emulator/emulated_unit.h"

namespace ue = tools::unit_emulator;

class JournalUnitTest : public JournalTest {
 protected:
  ~JournalUnitTest() override {
    // The device disconnects while the unit is still there to hear it.
    device_.reset();
    SetUsbSerialSearch(nullptr);
    search_.reset();
    unit_.reset();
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
    unit_ = std::make_unique<ue::EmulatedUnit>(description);
    search_ =
        std::make_unique<FixedUsbSerialSearch>(unit_->Path(), ue::IsFtdiKind(description.kind));
    SetUsbSerialSearch(search_.get());
    ASSERT_TRUE(device_->Connect(true, true, false, false)) << device_->ErrorString;
  }

  // How many commands with this letter the unit heard.
  std::size_t Heard(char letter) const {
    const std::vector<ue::HeardCommand> heard = unit_->Heard();
    return static_cast<std::size_t>(std::count_if(
        heard.begin(), heard.end(), [&](const ue::HeardCommand& c) { return c.letter == letter; }));
  }

  std::unique_ptr<ue::EmulatedUnit> unit_;
  std::unique_ptr<FixedUsbSerialSearch> search_;
};
