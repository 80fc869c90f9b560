// unit_backup_bench: the verified backup a database or firmware installation takes first (the
// whole flash and the EEPROM, read, checked, kept and read back from the disk), for every unit
// kind behind the emulator's model of its bridge: cdc for Sivrek and the current Pathvane
// model, ftdi at 1 ms and at 16 ms for the older ones. Each backup is shown against the link's
// bound for its flash reads (link_bound.h: the same commands made by a host that answers at
// once); the EEPROM reads, the identification and the files are in the measured time only.
// Kinds without check values of their own are read twice; the bound counts both reads.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "device/link/norcom_search.h"
#include "device/pathvane_sivrek.h"
#include "host/store_problem.h"
#include "host/unit_write.h"
#include "link_bound.h"
#include "measured_units.h"
#include "platform/headless_ui.h"
#include "random_bytes.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/link_model.h"

namespace {

namespace ue = tools::unit_emulator;
using Clock = std::chrono::steady_clock;

using bench_support::Kind;
using bench_support::Link;

bool Run(const Kind& kind, const Link& link, const std::string& store) {
  ue::UnitDescription description = ue::DescribeUnit(kind.kind);
  std::vector<uint8_t> flash = bench_support::RandomBytes(description.flash.size(), 77);
  // The older models keep their memory type in the configuration record at address 0.
  if (ue::IsFtdiKind(kind.kind)) std::copy_n(description.flash.begin(), 16, flash.begin());
  description.flash = flash;
  ue::EmulatedUnit unit(std::move(description), link.settings);
  FixedUsbSerialSearch search(unit.Path(), ue::IsFtdiKind(kind.kind));
  SetUsbSerialSearch(&search);
  bool ok = true;
  {
    TPathvaneSivrek device;
    if (!device.Connect(true, true, true, true)) {
      std::printf("  %s over %s: Connect failed: %s\n", kind.name, link.name,
                  device.ErrorString.c_str());
      SetUsbSerialSearch(nullptr);
      return false;
    }
    host::UnitWriteRequest request;
    request.operation = "benchmark";
    request.scope = host::DatabaseInstallScope(device);
    const uint64_t heard_before = unit.Model().HeardTotal();
    const auto start = Clock::now();
    const host::UnitWriteResult result =
        host::RunUnitWrite(store, device, request, [] { return true; });
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    if (!result.written) {
      std::printf("  %s over %s: no backup: %s\n", kind.name, link.name,
                  result.problem ? host::EnglishStoreText(*result.problem).c_str() : "");
      ok = false;
    } else {
      const std::vector<bench_support::Exchange> exchanges =
          bench_support::ExchangesOf(unit.Model().HeardSince(heard_before));
      const double bound = bench_support::BoundSeconds(link.settings, exchanges);
      std::printf(
          "%-26s %-26s flash %8u + EEPROM %4u bytes, read %s: %8.3f s, bound %8.3f s "
          "(%zu commands), ratio %.3f\n",
          kind.name, link.name, device.flashsize, device.eepromsize,
          device.IsSivrek && device.IsFlashChecksum ? "once, checked by the unit"
                                                    : "twice                    ",
          took, bound, exchanges.size(), took / bound);
    }
  }
  SetUsbSerialSearch(nullptr);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::string only;
  if (argc == 3 && std::strcmp(argv[1], "--kind") == 0) {
    only = argv[2];
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: %s [--kind KIND]\n", argv[0]);
    return 2;
  }
  platform::HeadlessUi ui;
  platform::InstallUi(&ui);
  std::string store = (std::filesystem::temp_directory_path() / "tbf-backup-bench-XXXXXX").string();
  if (mkdtemp(store.data()) == nullptr) return 1;
  bool ok = true;
  for (const Kind& k : bench_support::kCdcKinds) {
    if (only.empty() || only == ue::KindName(k.kind))
      ok = Run(k, bench_support::kCdcLink, store) && ok;
  }
  for (const Kind& k : bench_support::kFtdiKinds) {
    if (!only.empty() && only != ue::KindName(k.kind)) continue;
    for (const Link& l : bench_support::kFtdiLinks) ok = Run(k, l, store) && ok;
  }
  std::error_code ignored;
  std::filesystem::remove_all(store, ignored);
  platform::InstallUi(nullptr);
  return ok ? 0 : 1;
}
