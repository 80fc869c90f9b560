// The reference side of the serial benchmarks: bytes sent by a pseudo-terminal unit and read on
// the host side with a plain poll()/read() loop in raw mode, with no protocol at all.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "unit_emulator/pty_unit.h"

namespace bench_support {

inline uint64_t Checksum(uint64_t sum, const uint8_t* data, size_t count) {
  for (size_t i = 0; i < count; ++i) sum = sum * 31 + data[i];
  return sum;
}

// CPU time of the calling thread: what a reading loop itself costs, whatever else the machine
// runs at the same time.
inline double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The host's end of a pseudo-terminal in raw mode, non-blocking, as a serial port is opened;
// -1 when it cannot be opened.
inline int OpenRawHostSide(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  termios line{};
  tcgetattr(fd, &line);
  cfmakeraw(&line);
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &line);
  return fd;
}

struct ReadResult {
  double seconds = 0;
  double cpu_seconds = 0;
  uint64_t checksum = 0;
  size_t bytes = 0;
};

inline ReadResult ThroughPlainReads(std::span<const uint8_t> stream, size_t chunk = 16384) {
  tools::unit_emulator::PtyUnit unit;
  const int fd = OpenRawHostSide(unit.SlavePath());
  if (fd < 0) return {};
  std::vector<uint8_t> buffer(chunk);
  ReadResult result;
  const double cpu_start = ThreadCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  unit.Send(stream);
  while (result.bytes < stream.size()) {
    pollfd readable{fd, POLLIN, 0};
    if (poll(&readable, 1, 5000) <= 0) break;
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n <= 0) continue;
    result.checksum = Checksum(result.checksum, buffer.data(), static_cast<size_t>(n));
    result.bytes += static_cast<size_t>(n);
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.cpu_seconds = ThreadCpuSeconds() - cpu_start;
  close(fd);
  return result;
}

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace bench_support
