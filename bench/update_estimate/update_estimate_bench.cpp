// update_estimate_bench: programs the flash of an emulated unit behind the cdc bridge model, as
// the update's database and firmware steps do, with the update's time-left estimator fed by the
// library's progress. The estimate made when a quarter of the bytes are through is set against
// the time the rest then takes (target: within 20 %), and the plan's figure for the whole
// programming (at the link's rate) against the time it took.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "device/link/norcom_search.h"
#include "device/pathvane_sivrek.h"
#include "host/update_plan.h"
#include "host/update_progress.h"
#include "platform/headless_ui.h"
#include "platform/timing.h"
#include "random_bytes.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/link_model.h"

namespace {

namespace ue = tools::unit_emulator;

// The device's progress into the estimator; remembers its figure a quarter in.
class EstimatingBar : public platform::ProgressBar {
 public:
  EstimatingBar() : estimator_([] { return platform::MonotonicMs(); }) {}
  void SetMaximum(double maximum) override {
    if (maximum != maximum_) {
      maximum_ = maximum;
      estimator_.Start(maximum);
    }
  }
  void SetValue(double value) override {
    value_ = value;
    estimator_.Update(value);
    if (!at_quarter_ms_ && maximum_ > 0 && value >= maximum_ / 4) {
      at_quarter_ms_ = platform::MonotonicMs();
      estimate_ = estimator_.SecondsLeft();
      share_ = value / maximum_;
    }
  }
  double Maximum() const override { return maximum_; }
  double Value() const override { return value_; }

  std::optional<int64_t> at_quarter_ms_;
  std::optional<double> estimate_;
  double share_ = 0;

 private:
  host::TimeLeftEstimator estimator_;
  double maximum_ = 0;
  double value_ = 0;
};

struct Case {
  const char* name;
  ue::UnitKind kind;
  uint32_t bytes;  // programmed from address 0
};

bool Run(const Case& c) {
  ue::UnitDescription description = ue::DescribeUnit(c.kind);
  ue::EmulatedUnit unit(std::move(description), ue::LinkSettings{ue::LinkKind::kCdc, {}});
  FixedUsbSerialSearch search(unit.Path(), false);
  SetUsbSerialSearch(&search);
  bool ok = true;
  {
    TPathvaneSivrek device;
    if (!device.Connect(true, true, true, true)) {
      std::printf("%s: Connect failed: %s\n", c.name, device.ErrorString.c_str());
      SetUsbSerialSearch(nullptr);
      return false;
    }
    EstimatingBar bar;
    device.Bar = &bar;
    const std::vector<uint8_t> data = bench_support::RandomBytes(c.bytes, 77);
    const int64_t start = platform::MonotonicMs();
    ok = device.ProgramFlash(0, static_cast<int32_t>(c.bytes), data.data(), false);
    const int64_t end = platform::MonotonicMs();
    device.Bar = nullptr;
    const double took = static_cast<double>(end - start) / 1000.0;
    const host::LinkRate rate = host::RateOf(device);
    const double planned = c.bytes / rate.program_bytes_per_second;
    if (!ok || !bar.at_quarter_ms_ || !bar.estimate_) {
      std::printf("%s: programming failed or no estimate a quarter in: %s\n", c.name,
                  device.ErrorString.c_str());
      ok = false;
    } else {
      const double rest = static_cast<double>(end - *bar.at_quarter_ms_) / 1000.0;
      const double ratio = *bar.estimate_ / rest;
      std::printf(
          "%-28s %8u bytes in %7.3f s; at %.1f %%: estimate %7.3f s, rest took %7.3f s, ratio "
          "%.3f (target 0.80-1.20) %s; plan %.3f s, ratio %.3f\n",
          c.name, c.bytes, took, bar.share_ * 100, *bar.estimate_, rest, ratio,
          std::fabs(ratio - 1) <= 0.2 ? "ok" : "OUTSIDE TARGET", planned, took / planned);
      ok = std::fabs(ratio - 1) <= 0.2;
    }
  }
  SetUsbSerialSearch(nullptr);
  return ok;
}

}  // namespace

int main() {
  platform::HeadlessUi ui;
  platform::InstallUi(&ui);
  const Case cases[] = {
      {"Sivrek 32 Mbit, cdc", ue::UnitKind::kSivrek32Mbit, 4u << 20},
      {"Sivrek 128 Mbit platform, cdc", ue::UnitKind::kSivrekPic32, 8u << 20},
      {"Pathvane (current), cdc", ue::UnitKind::kPathvaneCurrent, 540672},
  };
  bool ok = true;
  for (const Case& c : cases) ok = Run(c) && ok;
  platform::InstallUi(nullptr);
  return ok ? 0 : 1;
}
