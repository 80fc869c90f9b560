// One emulated unit on the "USB bus": the serial port's search finds the unit's path behind
// the bridge of its kind. A base for test fixtures that own a device object; their destructor
// releases the device first, so that it disconnects while the unit can still hear it, and
// then calls Unplug().
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "device/link/norcom_search.h"
#include "unit_emulator/emulated_unit.h"

namespace unit_test_support {

namespace ue = tools::unit_emulator;

class UnitOnBus {
 protected:
  ~UnitOnBus() { Unplug(); }

  // Puts the unit on the bus; the port's search finds it from now on.
  ue::EmulatedUnit& Plug(ue::UnitDescription description) {
    const bool ftdi = ue::IsFtdiKind(description.kind);
    unit_ = std::make_unique<ue::EmulatedUnit>(std::move(description));
    SearchFinds(unit_->Path(), ftdi);
    return *unit_;
  }

  // A search that finds `path` (which may not exist), as a bridge of the given kind.
  void SearchFinds(const std::string& path, bool ftdi = false) {
    search_ = std::make_unique<FixedUsbSerialSearch>(path, ftdi);
    SetUsbSerialSearch(search_.get());
  }

  // Takes the search away, then the unit.
  void Unplug() {
    SetUsbSerialSearch(nullptr);
    search_.reset();
    unit_.reset();
  }

  // Letters of the commands the unit understood, in order.
  std::string Letters() const {
    std::string letters;
    for (const ue::HeardCommand& c : unit_->Heard()) letters += c.letter;
    return letters;
  }

  // How many commands with this letter the unit understood.
  std::size_t Heard(char letter) const {
    const std::vector<ue::HeardCommand> heard = unit_->Heard();
    return static_cast<std::size_t>(std::count_if(
        heard.begin(), heard.end(), [&](const ue::HeardCommand& c) { return c.letter == letter; }));
  }

  std::unique_ptr<ue::EmulatedUnit> unit_;
  std::unique_ptr<FixedUsbSerialSearch> search_;
};

}  // namespace unit_test_support
