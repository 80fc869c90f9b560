// Monotonic time for stopwatches, time-outs and pauses.
#pragma once

#include <chrono>
#include <cstdint>

namespace platform {

// Milliseconds on a monotonic clock with an arbitrary origin.
int64_t MonotonicMs();
// Microseconds on the same clock.
int64_t MonotonicUs();
void SleepMs(int64_t milliseconds);

class Stopwatch {
 public:
  static Stopwatch StartNew() {
    Stopwatch s;
    s.Start();
    return s;
  }
  void Start() {
    start_ = std::chrono::steady_clock::now();
    running_ = true;
  }
  void Reset() { running_ = false; }
  bool IsRunning() const { return running_; }
  int64_t ElapsedMs() const {
    if (!running_) return 0;
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
  }

 private:
  std::chrono::steady_clock::time_point start_{};
  bool running_ = false;
};

}  // namespace platform
