// The host's end of an emulated unit's line, with plain POSIX calls and hand-written bytes.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace unit_emulator_test {

using Bytes = std::vector<uint8_t>;

class HostEnd {
 public:
  // Opens `path` raw at `rate` baud; check Open() afterwards.
  explicit HostEnd(const std::string& path, uint32_t rate = 9600);
  ~HostEnd();
  HostEnd(const HostEnd&) = delete;
  HostEnd& operator=(const HostEnd&) = delete;

  bool Open() const { return fd_ >= 0; }
  bool SetRate(uint32_t rate);
  bool Write(const Bytes& bytes);
  bool Write(std::string_view text);
  // Reads until `count` bytes arrived or `timeout` passed; returns what arrived.
  Bytes Read(size_t count, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
  // Everything that arrives within `window`.
  Bytes ReadFor(std::chrono::milliseconds window);
  // The line hung up (the unit vanished).
  bool HungUp();

 private:
  int fd_ = -1;
};

// Polls `condition` until it holds or `timeout` passes.
template <typename Condition>
bool Eventually(Condition condition,
                std::chrono::milliseconds timeout = std::chrono::milliseconds(3000)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// "*" + letter + arguments.
Bytes Sivrek(char letter, const Bytes& args = {});
Bytes Le24(uint32_t value);
Bytes Le16(uint16_t value);
Bytes Cat(Bytes a, const Bytes& b);
// The Pathvane answer text of `bytes`: upper-case hex digits and CR LF.
Bytes PathvaneText(const Bytes& bytes);
Bytes Text(std::string_view text);

}  // namespace unit_emulator_test
