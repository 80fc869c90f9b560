// A device object (DeviceTest, in the environment's time zone) whose serial port finds one
// emulated unit on the "USB bus", with today fixed at 1 January 2025.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "device/link/norcom.h"
#include "device_test.h"
#include "platform/datetime.h"
#include "platform/timing.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_on_bus.h"

namespace connect_test {

namespace ue = tools::unit_emulator;

inline TDateTime Date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return platform::EncodeDateTime(year, month, day, hour, minute, second);
}

// LatestLogg when there is no journal entry.
inline TDateTime NoJournal() {
  return Date(1971, 8, 17);
}

class ConnectTest : public test_support::DeviceTest, protected unit_test_support::UnitOnBus {
 protected:
  ConnectTest() : DeviceTest(nullptr, Date(2025, 1, 1, 10, 0)) {}
  ~ConnectTest() override {
    // The device disconnects while the unit is still there to hear it.
    device_.reset();
    Unplug();
  }

  using UnitOnBus::Plug;
  ue::EmulatedUnit& Plug(ue::UnitKind kind) { return Plug(ue::DescribeUnit(kind)); }

  // Connect, timed.
  bool TimedConnect(bool sivrek, bool pathvane, bool old_pathvane, bool ignore_old_errors,
                    int64_t& elapsed_ms) {
    const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
    const bool result = device_->Connect(sivrek, pathvane, old_pathvane, ignore_old_errors);
    elapsed_ms = stopwatch.ElapsedMs();
    return result;
  }

  TPathvaneSivrek& Device() { return *device_; }
};

// Test names from the cases' `name` fields.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& param_info) const {
    return param_info.param.name;
  }
};

// Sivrek EEPROM with a build kind, number and journal date, check bytes resealed.
inline void SetSivrekEeprom(ue::UnitDescription& d, char build_kind, uint8_t build_number,
                            uint16_t journal_count = 0, std::vector<uint8_t> clock = {}) {
  d.eeprom[84] = static_cast<uint8_t>(build_kind);
  d.eeprom[85] = build_number;
  d.eeprom[26] = static_cast<uint8_t>(journal_count);
  d.eeprom[27] = static_cast<uint8_t>(journal_count >> 8);
  for (size_t i = 0; i < clock.size(); ++i) d.eeprom[10 + i] = clock[i];
  ue::SealSivrekEeprom(d.eeprom);
}

}  // namespace connect_test
