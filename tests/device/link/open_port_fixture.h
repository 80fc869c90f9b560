// A port opened on the slave side of an emulated unit's pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

#include "device/link/norcom.h"
#include "platform/timing.h"
#include "unit_emulator/pty_unit.h"

namespace serial_test {

inline std::vector<uint8_t> Pattern(size_t count, uint8_t first = 0) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(first + i * 7 + i / 251);
  return bytes;
}

class OpenPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(port_.DirectOpen(unit_.SlavePath(), 115200)); }
  void TearDown() override { port_.ClosePort(); }

  // Waits until the driver and cache together hold `count` bytes.
  bool WaitForRxQue(uint32_t count, int64_t timeout_ms = 3000) {
    const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
    while (stopwatch.ElapsedMs() < timeout_ms) {
      if (port_.RxQue() >= count) return port_.RxQue() == count;
      platform::SleepMs(2);
    }
    return false;
  }

  std::vector<uint8_t> Received(uint32_t count) const {
    return {port_.RX_Buffer.begin(), port_.RX_Buffer.begin() + count};
  }

  tools::unit_emulator::PtyUnit unit_;
  TNorcom port_;
};

}  // namespace serial_test
