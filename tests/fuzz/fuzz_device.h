// What the device-library fuzz targets share: headless user-interface services, a fixed "now"
// and time zone so that a finding repeats, and a fresh device object per input whose memo and
// status lines are recorded (so their texts are built, as a host would see them).
#pragma once

#include <cstdlib>
#include <ctime>
#include <memory>

#include "device/pathvane_sivrek.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/headless_ui.h"

namespace fuzz {

inline void InstallFixedWorld() {
  static platform::HeadlessUi ui(1);
  static platform::FixedClock clock(platform::EncodeDateTime(2025, 1, 1, 12, 0, 0));
  static const bool installed = [] {
    setenv("TZ", "Europe/Stockholm", 1);
    tzset();
    platform::InstallUi(&ui);
    platform::SetClock(&clock);
    return true;
  }();
  (void)installed;
}

struct FuzzDevice {
  FuzzDevice() {
    InstallFixedWorld();
    device->Memo = &memo;
    device->Status = &status;
  }
  platform::RecordingTextView memo;
  platform::RecordingStringList status;
  std::unique_ptr<TPathvaneSivrek> device = std::make_unique<TPathvaneSivrek>();
};

}  // namespace fuzz
