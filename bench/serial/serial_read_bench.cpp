// serial_read_bench: 16 MiB from an emulated unit through TNorcom::Read in 16384-byte calls,
// against the same bytes through a plain poll()/read() loop on a second pseudo-terminal in the
// same raw mode. Prints both throughputs and their ratio (target: at least 0.9).
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "device/norcom.h"
#include "platform/timing.h"
#include "unit_emulator/pty_unit.h"

namespace {

using tools::unit_emulator::PtyUnit;

constexpr size_t kTotal = 16u << 20;
constexpr uint32_t kChunk = 16384;
constexpr int kRounds = 9;

std::vector<uint8_t> StreamBytes() {
  std::vector<uint8_t> bytes(kTotal);
  uint32_t x = 12345;
  for (uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return bytes;
}

uint64_t Checksum(uint64_t sum, const uint8_t* data, size_t count) {
  for (size_t i = 0; i < count; ++i) sum = sum * 31 + data[i];
  return sum;
}

// CPU time of the calling thread: what the reading loop itself costs, whatever else the machine
// runs at the same time.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Result {
  double seconds = 0;
  double cpu_seconds = 0;
  uint64_t checksum = 0;
  size_t bytes = 0;
};

Result ThroughThePort(const std::vector<uint8_t>& stream) {
  PtyUnit unit;
  TNorcom port;
  if (!port.DirectOpen(unit.SlavePath(), 250000)) return {};
  Result result;
  const double cpu_start = ThreadCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  unit.Send(stream);
  while (result.bytes < stream.size()) {
    const uint32_t n = port.Read(kChunk);
    if (n == 0) break;
    result.checksum = Checksum(result.checksum, port.RX_Buffer.data(), n);
    result.bytes += n;
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.cpu_seconds = ThreadCpuSeconds() - cpu_start;
  port.ClosePort();
  return result;
}

Result ThroughPlainReads(const std::vector<uint8_t>& stream) {
  PtyUnit unit;
  const int fd = open(unit.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  termios line{};
  tcgetattr(fd, &line);
  cfmakeraw(&line);
  line.c_cc[VMIN] = 0;
  line.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &line);
  std::vector<uint8_t> buffer(kChunk);
  Result result;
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

double MiBPerSecond(const Result& r) {
  return static_cast<double>(r.bytes) / (1024.0 * 1024.0) / r.seconds;
}

double MiBPerCpuSecond(const Result& r) {
  return static_cast<double>(r.bytes) / (1024.0 * 1024.0) / r.cpu_seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  const std::vector<uint8_t> stream = StreamBytes();
  const uint64_t expected = Checksum(0, stream.data(), stream.size());
  std::vector<double> port_rates;
  std::vector<double> plain_rates;
  std::vector<double> port_cpu_rates;
  std::vector<double> plain_cpu_rates;
  for (int round = 0; round < kRounds; ++round) {
    // Alternating the order spreads any drift of the shared machine over both.
    Result plain;
    Result port;
    if (round % 2 == 0) {
      plain = ThroughPlainReads(stream);
      port = ThroughThePort(stream);
    } else {
      port = ThroughThePort(stream);
      plain = ThroughPlainReads(stream);
    }
    if (plain.bytes != stream.size() || plain.checksum != expected || port.bytes != stream.size() ||
        port.checksum != expected) {
      std::fprintf(stderr, "round %d: bytes lost or changed (plain %zu, port %zu)\n", round,
                   plain.bytes, port.bytes);
      return 1;
    }
    plain_rates.push_back(MiBPerSecond(plain));
    port_rates.push_back(MiBPerSecond(port));
    plain_cpu_rates.push_back(MiBPerCpuSecond(plain));
    port_cpu_rates.push_back(MiBPerCpuSecond(port));
    std::printf("round %d: plain read() %.1f MiB/s, TNorcom::Read %.1f MiB/s\n", round,
                plain_rates.back(), port_rates.back());
  }
  const double ratio = Median(port_rates) / Median(plain_rates);
  const double cpu_ratio = Median(port_cpu_rates) / Median(plain_cpu_rates);
  std::printf("16 MiB in %u-byte reads, median of %d rounds\n", kChunk, kRounds);
  std::printf("plain read() loop: %.1f MiB/s wall, %.1f MiB per CPU-second of the reader\n",
              Median(plain_rates), Median(plain_cpu_rates));
  std::printf("TNorcom::Read:     %.1f MiB/s wall, %.1f MiB per CPU-second of the reader\n",
              Median(port_rates), Median(port_cpu_rates));
  std::printf("ratio (wall): %.3f (target >= 0.9) %s\n", ratio,
              ratio >= 0.9 ? "ok" : "BELOW TARGET");
  std::printf("ratio (reader CPU): %.3f\n", cpu_ratio);
  return ratio >= 0.9 ? 0 : 2;
}
