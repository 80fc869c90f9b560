// flash_link_bench: whole-flash reads and writes, and a whole Connect + Disconnect, of every
// unit kind behind the emulator's model of its bridge (cdc for Sivrek and the current Pathvane
// model; ftdi at 16 ms and at 1 ms for the older models). Each transfer is judged against the
// link's own bound: the same exchanges made by a host that answers at once, over the same model
// on a made-up clock: the bytes on the wire at the link's rate plus the link's answer latency
// (frame boundary or latency timer) and the firmware's time, once per command. Target: within
// 10 % of the bound on cdc. On ftdi the 16 ms run is also shown against the 1 ms bound: what
// low latency buys. Connect + Disconnect is split into the waits the protocol prescribes and
// the rest. The write counterpart is `--op write` (or flash_write_link_bench).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "device/link/norcom_search.h"
#include "device/pathvane_sivrek.h"
#include "link_bound.h"
#include "measured_units.h"
#include "platform/headless_ui.h"
#include "random_bytes.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/link_model.h"

#ifndef TBF_LINK_BENCH_DEFAULT_OP
#define TBF_LINK_BENCH_DEFAULT_OP "all"
#endif

namespace {

namespace ue = tools::unit_emulator;
using Clock = std::chrono::steady_clock;
using bench_support::BoundSeconds;
using bench_support::Exchange;
using bench_support::ExchangesOf;
using bench_support::RandomBytes;

using bench_support::Kind;
using bench_support::Link;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Waits the connection prescribes, in seconds, for each kind (fixed WaitMs calls and the
// settling of the Sivrek answer: 400 ms and at least one 100 ms poll).
struct PrescribedWaits {
  double connect;
  double disconnect;
};

PrescribedWaits WaitsOf(ue::UnitKind kind) {
  switch (kind) {
    case ue::UnitKind::kPathvaneCurrent:
      // The Sivrek probe comes first on this bridge and settles its (missing) answer.
      return {0.400 + 0.100, 0.100 + 0.500 + 0.250};
    case ue::UnitKind::kPathvaneFtdi9600:
      // 100 before and after the time-outs are set, 100 after the answer, 100 after the
      // probe, 100 after C 1; disconnect 100, 200 after C, 200 after the speed change, 500
      // after D, 250 after closing.
      return {0.500, 0.100 + 0.200 + 0.200 + 0.500 + 0.250};
    case ue::UnitKind::kPathvaneFtdi4800:
      // As 9600, and 100 after the switch to 4800; the eleven unanswered attempts at 9600
      // each wait out their read allowance (102 ms), counted here as well.
      return {0.600 + 11 * 0.102, 0.100 + 0.200 + 0.200 + 0.500 + 0.250};
    default:
      return {0.400 + 0.100, 0.100};
  }
}

struct Options {
  std::string op = TBF_LINK_BENCH_DEFAULT_OP;  // read, write, connect, all
  std::string only;                            // a kind name, or all
};

bool Wants(const Options& o, const char* op) {
  return o.op == "all" || o.op == op;
}

bool Run(const Kind& kind, const Link& link, const Options& o,
         std::optional<double>& low_latency_bound_read,
         std::optional<double>& low_latency_bound_write) {
  ue::UnitDescription description = ue::DescribeUnit(kind.kind);
  const std::vector<uint8_t> image = RandomBytes(description.flash.size(), 99);
  // The older models keep their memory type in the configuration record at address 0.
  std::vector<uint8_t> flash = image;
  if (ue::IsFtdiKind(kind.kind)) std::copy_n(description.flash.begin(), 16, flash.begin());
  description.flash = flash;
  ue::EmulatedUnit unit(std::move(description), link.settings);
  FixedUsbSerialSearch search(unit.Path(), ue::IsFtdiKind(kind.kind));
  SetUsbSerialSearch(&search);
  bool ok = true;
  {
    TPathvaneSivrek device;
    const auto connect_start = Clock::now();
    if (!device.Connect(true, true, true, true)) {
      std::printf("  %s over %s: Connect failed: %s\n", kind.name, link.name,
                  device.ErrorString.c_str());
      SetUsbSerialSearch(nullptr);
      return false;
    }
    const double connect_s = Seconds(connect_start);
    const uint32_t size = device.flashsize;
    std::printf("%s over %s (%u bytes)\n", kind.name, link.name, size);
    const bool low_latency = link.settings.kind == ue::LinkKind::kFtdi &&
                             link.settings.latency_timer == std::chrono::milliseconds(1);
    auto transfer = [&](const char* what, auto&& action, std::optional<double>& low_bound) {
      const uint64_t heard_before = unit.Model().HeardTotal();
      const auto start = Clock::now();
      const bool done = action();
      const double took = Seconds(start);
      if (!done) {
        std::printf("  %s failed: %s\n", what, device.ErrorString.c_str());
        ok = false;
        return;
      }
      const std::vector<Exchange> exchanges = ExchangesOf(unit.Model().HeardSince(heard_before));
      const double bound = BoundSeconds(link.settings, exchanges);
      if (low_latency) low_bound = bound;
      const double ratio = took / bound;
      std::printf("  %-5s %8.3f s, bound %8.3f s (%zu commands), ratio %.3f", what, took, bound,
                  exchanges.size(), ratio);
      if (link.settings.kind == ue::LinkKind::kCdc) {
        std::printf(" (target <= 1.10) %s", ratio <= 1.10 ? "ok" : "ABOVE TARGET");
      } else if (!low_latency && low_bound) {
        std::printf("; against the 1 ms bound %.3f", took / *low_bound);
      }
      std::printf("\n");
    };
    if (Wants(o, "read")) {
      std::vector<uint8_t> read(size);
      transfer(
          "read", [&] { return device.ReadFlash(0, size, read.data()) && read == flash; },
          low_latency_bound_read);
    }
    if (Wants(o, "write")) {
      const std::vector<uint8_t> data = RandomBytes(size, 4242);
      std::vector<uint8_t> written = data;
      transfer(
          "write",
          [&] {
            return device.ProgramFlash(0, static_cast<int32_t>(size), written.data(), false) &&
                   unit.Flash() == data;
          },
          low_latency_bound_write);
    }
    if (Wants(o, "connect")) {
      const auto disconnect_start = Clock::now();
      const bool disconnected = device.Disconnect();
      const double disconnect_s = Seconds(disconnect_start);
      const PrescribedWaits waits = WaitsOf(kind.kind);
      std::printf(
          "  Connect %.3f s (prescribed waits %.3f, rest %.3f); Disconnect %.3f s (prescribed "
          "waits %.3f, rest %.3f)%s\n",
          connect_s, waits.connect, connect_s - waits.connect, disconnect_s, waits.disconnect,
          disconnect_s - waits.disconnect, disconnected ? "" : " FAILED");
      ok = ok && disconnected;
    }
  }
  SetUsbSerialSearch(nullptr);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--op") == 0) {
      o.op = argv[i + 1];
    } else if (std::strcmp(argv[i], "--kind") == 0) {
      o.only = argv[i + 1];
    } else {
      std::fprintf(stderr, "usage: %s [--op read|write|connect|all] [--kind KIND]\n", argv[0]);
      return 2;
    }
  }
  platform::HeadlessUi ui;
  platform::InstallUi(&ui);
  bool ok = true;
  for (const Kind& k : bench_support::kCdcKinds) {
    if (!o.only.empty() && o.only != ue::KindName(k.kind)) continue;
    std::optional<double> unused_read, unused_write;
    ok = Run(k, bench_support::kCdcLink, o, unused_read, unused_write) && ok;
  }
  for (const Kind& k : bench_support::kFtdiKinds) {
    if (!o.only.empty() && o.only != ue::KindName(k.kind)) continue;
    std::optional<double> low_read, low_write;
    for (const Link& l : bench_support::kFtdiLinks) ok = Run(k, l, o, low_read, low_write) && ok;
  }
  platform::InstallUi(nullptr);
  return ok ? 0 : 1;
}
