// serial_read_bench: 16 MiB from an emulated unit through TNorcom::Read in 16384-byte calls,
// against the same bytes through a plain poll()/read() loop on a second pseudo-terminal in the
// same raw mode. Prints both throughputs and their ratio (target: at least 0.9).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "device/link/norcom.h"
#include "plain_pty_read.h"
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
