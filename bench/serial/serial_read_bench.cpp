// serial_read_bench: 16 MiB from an emulated unit through TNorcom::Read in 16384-byte calls,
// against the same bytes through a plain poll()/read() loop on a second pseudo-terminal in the
// same raw mode, in rounds that alternate which side goes first. Prints each round, the median
// of the per-round ratios of wall time and of the reader thread's CPU time, and the verdict on
// the median wall ratio (target: at least 0.9).
//   serial_read_bench [--rounds N]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "device/link/norcom.h"
#include "plain_pty_read.h"
#include "platform/timing.h"
#include "unit_emulator/pty_unit.h"

namespace {

using tools::unit_emulator::PtyUnit;

constexpr size_t kTotal = 16u << 20;
constexpr uint32_t kChunk = 16384;
constexpr int kRounds = 15;

std::vector<uint8_t> StreamBytes() {
  std::vector<uint8_t> bytes(kTotal);
  uint32_t x = 12345;
  for (uint8_t& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 24);
  }
  return bytes;
}

using bench_support::Checksum;
using bench_support::Median;
using bench_support::ThreadCpuSeconds;
using bench_support::ThroughPlainReads;
using Result = bench_support::ReadResult;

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

double MiBPerSecond(const Result& r) {
  return static_cast<double>(r.bytes) / (1024.0 * 1024.0) / r.seconds;
}

double MiBPerCpuSecond(const Result& r) {
  return static_cast<double>(r.bytes) / (1024.0 * 1024.0) / r.cpu_seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = kRounds;
  for (int a = 1; a + 1 < argc; a += 2) {
    if (std::string(argv[a]) == "--rounds") rounds = std::max(1, std::atoi(argv[a + 1]));
  }
  const std::vector<uint8_t> stream = StreamBytes();
  const uint64_t expected = Checksum(0, stream.data(), stream.size());
  std::vector<double> port_rates;
  std::vector<double> plain_rates;
  std::vector<double> port_cpu_rates;
  std::vector<double> plain_cpu_rates;
  std::vector<double> wall_ratios;
  std::vector<double> cpu_ratios;
  for (int round = 0; round < rounds; ++round) {
    // Alternating the order spreads any drift of the shared machine over both; the two sides of
    // one round ran back to back, so their ratio is the comparison least touched by that drift.
    Result plain;
    Result port;
    const bool plain_first = round % 2 == 0;
    if (plain_first) {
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
    wall_ratios.push_back(port_rates.back() / plain_rates.back());
    cpu_ratios.push_back(port_cpu_rates.back() / plain_cpu_rates.back());
    std::printf(
        "round %d (%s first): plain read() %.1f MiB/s, TNorcom::Read %.1f MiB/s, "
        "ratio %.3f wall, %.3f reader CPU\n",
        round, plain_first ? "plain" : "port", plain_rates.back(), port_rates.back(),
        wall_ratios.back(), cpu_ratios.back());
  }
  const double ratio = Median(wall_ratios);
  const double cpu_ratio = Median(cpu_ratios);
  const auto [wall_low, wall_high] = std::minmax_element(wall_ratios.begin(), wall_ratios.end());
  const auto [cpu_low, cpu_high] = std::minmax_element(cpu_ratios.begin(), cpu_ratios.end());
  std::printf("16 MiB in %u-byte reads, %d rounds alternating which side goes first\n", kChunk,
              rounds);
  std::printf("plain read() loop: median %.1f MiB/s wall, %.1f MiB per CPU-second of the reader\n",
              Median(plain_rates), Median(plain_cpu_rates));
  std::printf("TNorcom::Read:     median %.1f MiB/s wall, %.1f MiB per CPU-second of the reader\n",
              Median(port_rates), Median(port_cpu_rates));
  std::printf("ratio TNorcom/plain (wall), median of the rounds: %.3f (rounds %.3f-%.3f)\n", ratio,
              *wall_low, *wall_high);
  std::printf("ratio TNorcom/plain (reader CPU), median of the rounds: %.3f (rounds %.3f-%.3f)\n",
              cpu_ratio, *cpu_low, *cpu_high);
  std::printf("target: wall ratio at least 0.9: %s\n", ratio >= 0.9 ? "ok" : "BELOW TARGET");
  return ratio >= 0.9 ? 0 : 2;
}
