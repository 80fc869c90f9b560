// How many threads the test process runs now, from /proc/self/task, so that a test can show
// an operation left none behind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "platform/timing.h"

namespace fault_injection {

inline std::size_t ThreadCount() {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

// A thread that has just ended may still be listed for a moment; waits (at most `patience_ms`)
// until no more than `expected` remain and returns the count then.
inline std::size_t SettledThreadCount(std::size_t expected, int64_t patience_ms = 5000) {
  const platform::Stopwatch waited = platform::Stopwatch::StartNew();
  std::size_t count = ThreadCount();
  while (count > expected && waited.ElapsedMs() < patience_ms) {
    platform::SleepMs(10);
    count = ThreadCount();
  }
  return count;
}

}  // namespace fault_injection
