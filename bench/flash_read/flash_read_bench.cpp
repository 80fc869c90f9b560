// flash_read_bench: reads the whole flash of an emulated 128 Mbit Sivrek unit (16 MiB) and of a
// current Pathvane unit through Connect and ReadFlash, against a raw transfer of the same byte
// count over the same kind of pseudo-terminal in the same run. Prints the protocol overhead
// (target: at most 15 %). Pathvane units send every byte as two hex digits, so their line
// carries more than twice the data; the overhead against a raw transfer of those line bytes is
// printed as well. A third reference makes the same exchanges (command out, answer back) with
// plain system calls only, which shows what the round trips the protocol needs cost by
// themselves and what the library adds to them.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "device/link/norcom_search.h"
#include "device/pathvane_sivrek.h"
#include "plain_exchanges.h"
#include "plain_pty_read.h"
#include "platform/headless_ui.h"
#include "random_bytes.h"
#include "unit_emulator/emulated_unit.h"

namespace {

namespace ue = tools::unit_emulator;
using bench_support::Exchange;
using bench_support::Median;
using bench_support::RandomBytes;
using bench_support::ThroughPlainReads;

constexpr int kRounds = 5;

// The exchanges of a whole-flash read as the unit heard them: a Sivrek command is its lead byte,
// letter and two 24-bit values; a Pathvane block read is its lead byte, letter and CR LF,
// answered by two hex digits for each byte of the block and its check byte.
std::vector<Exchange> ExchangesOf(const std::vector<ue::HeardCommand>& heard) {
  std::vector<Exchange> exchanges;
  for (const ue::HeardCommand& command : heard) {
    if (command.letter == 'e') exchanges.push_back({8, command.length + 1});
    if (command.letter == 's') exchanges.push_back({8, 2});
    if (command.letter == 'F') exchanges.push_back({4, 2 * 1025});
  }
  return exchanges;
}

struct FlashRead {
  double seconds = -1;  // negative when the read failed or differed
  std::vector<Exchange> exchanges;
};

FlashRead ReadWholeFlash(ue::UnitKind kind, const std::vector<uint8_t>& image) {
  ue::UnitDescription description = ue::DescribeUnit(kind);
  description.flash = image;
  ue::EmulatedUnit unit(std::move(description));
  FixedUsbSerialSearch search(unit.Path());
  SetUsbSerialSearch(&search);
  FlashRead result;
  {
    TPathvaneSivrek device;
    if (device.Connect(true, true, false, true) && device.flashsize == image.size()) {
      std::vector<uint8_t> read(image.size());
      const uint64_t heard_before = unit.Model().HeardTotal();
      const auto start = std::chrono::steady_clock::now();
      const bool ok = device.ReadFlash(0, device.flashsize, read.data());
      const double elapsed =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      if (ok && read == image) result.seconds = elapsed;
      result.exchanges = ExchangesOf(unit.Model().HeardSince(heard_before));
    } else {
      std::fprintf(stderr, "connect failed: %s\n", device.ErrorString.c_str());
    }
  }
  SetUsbSerialSearch(nullptr);
  return result;
}

// Seconds for a raw transfer of `count` bytes, or a negative value when bytes were lost.
double RawTransfer(size_t count) {
  const std::vector<uint8_t> stream = RandomBytes(count, 7);
  const bench_support::ReadResult result = ThroughPlainReads(stream);
  return result.bytes == count ? result.seconds : -1;
}

// Bytes on the line for `data` bytes read from a Pathvane unit: two hex digits a byte and a
// CR LF after every answer of 1024 bytes and its check byte.
size_t PathvaneLineBytes(size_t data) {
  const size_t answers = (data + 1023) / 1024;
  return data * 2 + answers * (2 + 2);
}

struct Row {
  const char* name;
  ue::UnitKind kind;
  size_t size;
  bool hex_line;
};

bool Measure(const Row& row) {
  const std::vector<uint8_t> image = RandomBytes(row.size, 12345);
  std::vector<double> protocol;
  std::vector<double> raw;
  std::vector<double> raw_line;
  std::vector<double> floor;
  size_t exchange_count = 0;
  for (int round = 0; round < kRounds; ++round) {
    // Alternating the order spreads any drift of the shared machine over both.
    FlashRead read;
    double r = 0;
    if (round % 2 == 0) {
      read = ReadWholeFlash(row.kind, image);
      r = RawTransfer(row.size);
    } else {
      r = RawTransfer(row.size);
      read = ReadWholeFlash(row.kind, image);
    }
    const double p = read.seconds;
    const double f = bench_support::ThroughPlainExchanges(read.exchanges);
    exchange_count = read.exchanges.size();
    if (p < 0 || r < 0 || f < 0) {
      std::fprintf(stderr, "%s: round %d failed\n", row.name, round);
      return false;
    }
    protocol.push_back(p);
    raw.push_back(r);
    floor.push_back(f);
    if (row.hex_line) raw_line.push_back(RawTransfer(PathvaneLineBytes(row.size)));
  }
  const double mib = static_cast<double>(row.size) / (1024.0 * 1024.0);
  const double overhead = Median(protocol) / Median(raw) - 1.0;
  std::printf("%s: %zu bytes, median of %d rounds\n", row.name, row.size, kRounds);
  std::printf("  ReadFlash:            %.3f s (%.1f MiB/s)\n", Median(protocol),
              mib / Median(protocol));
  std::printf("  raw, same byte count: %.3f s (%.1f MiB/s)\n", Median(raw), mib / Median(raw));
  std::printf("  protocol overhead: %+.1f %% (target <= 15 %%) %s\n", overhead * 100.0,
              overhead <= 0.15 ? "ok" : "ABOVE TARGET");
  std::printf(
      "  the same %zu exchanges with plain system calls: %.3f s; ReadFlash against them "
      "%+.1f %%\n",
      exchange_count, Median(floor), (Median(protocol) / Median(floor) - 1.0) * 100.0);
  if (row.hex_line) {
    const double line_overhead = Median(protocol) / Median(raw_line) - 1.0;
    std::printf("  raw, same line bytes (%zu): %.3f s; overhead against it %+.1f %%\n",
                PathvaneLineBytes(row.size), Median(raw_line), line_overhead * 100.0);
  }
  return true;
}

}  // namespace

int main() {
  platform::HeadlessUi ui;
  platform::InstallUi(&ui);
  const Row rows[] = {
      {"Sivrek 128 Mbit platform", ue::UnitKind::kSivrekPic32, 4096u * 4096u, false},
      {"Pathvane (current)", ue::UnitKind::kPathvaneCurrent, 2048u * 264u, true},
  };
  bool ok = true;
  for (const Row& row : rows) ok = Measure(row) && ok;
  platform::InstallUi(nullptr);
  return ok ? 0 : 1;
}
