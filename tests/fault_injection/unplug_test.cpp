// The unit pulled out at every command of an operation: the operation ends with its failure
// result and an error text, within a bounded time, and leaves no thread behind.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "device/link/norcom_search.h"
#include "device/pathvane_sivrek.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/headless_ui.h"
#include "platform/timing.h"
#include "thread_count.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_operations.h"

namespace fault_injection {
namespace {

// Generous: a vanished unit is noticed at once, a missing answer after the read time-outs.
constexpr int64_t kMostMsPerRun = 15000;

struct UnplugCase {
  Operation operation;
  ue::UnitKind kind;
  const char* kind_name;
};

void PrintTo(const UnplugCase& c, std::ostream* os) {
  *os << OperationName(c.operation) << " on " << c.kind_name;
}

std::string CaseName(const ::testing::TestParamInfo<UnplugCase>& info) {
  return std::string(OperationName(info.param.operation)) + "_" + info.param.kind_name;
}

// What one run of the operation gave.
struct Outcome {
  bool succeeded = false;
  int32_t error = 0;
  std::string error_string;
  int64_t elapsed_ms = 0;
  std::size_t commands_heard = 0;  // by the operation itself
  bool connected = true;           // the connection before the operation was made
};

class UnplugFixture : public ::testing::Test {
 protected:
  UnplugFixture() {
    platform::InstallUi(&ui_);
    platform::SetClock(&clock_);
  }
  ~UnplugFixture() override {
    platform::SetClock(nullptr);
    platform::InstallUi(nullptr);
  }

  // A fresh unit and device object; the operation runs once (on the calling thread, or as a
  // host runs it: inside RunAsync, learning the outcome in OnDone), with `unplug_at` (if set)
  // the number of the operation's command at which the unit is pulled out. Everything is
  // released before it returns.
  Outcome RunOnce(const UnplugCase& c, std::optional<int> unplug_at, bool async = false) {
    const bool ftdi = ue::IsFtdiKind(c.kind);
    Outcome outcome;
    auto unit = std::make_unique<ue::EmulatedUnit>(UnitFor(c.operation, c.kind));
    FixedUsbSerialSearch search(unit->Path(), ftdi);
    SetUsbSerialSearch(&search);
    auto device = std::make_unique<TPathvaneSivrek>();
    if (c.operation != Operation::kConnect) {
      outcome.connected = device->Connect(true, true, ftdi, false);
      PrepareFor(c.operation, *device);
      unit->Model().ClearHeard();
    }
    if (unplug_at) unit->Inject(ue::Fault::Unplug(0).After(*unplug_at));
    if (outcome.connected) {
      const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
      if (async) {
        bool done = false;
        TPathvaneSivrek& d = *device;
        d.RunAsync(
            [&outcome, &d, &c, ftdi] { outcome.succeeded = RunOperation(c.operation, d, ftdi); },
            [&done] { done = true; });
        EXPECT_TRUE(ui_.PumpUntil([&done] { return done; }, kMostMsPerRun));
        ui_.WaitPoolIdle();
      } else {
        outcome.succeeded = RunOperation(c.operation, *device, ftdi);
      }
      outcome.elapsed_ms = stopwatch.ElapsedMs();
    }
    outcome.error = device->Error;
    outcome.error_string = device->ErrorString;
    outcome.commands_heard = unit->Heard().size();
    device.reset();
    SetUsbSerialSearch(nullptr);
    unit.reset();
    ui_.PumpMain();
    return outcome;
  }

  // Counts the commands of a clean run, then pulls the unit out at each of them in turn.
  void UnplugAtEveryCommand(const UnplugCase& c, bool async) {
    const std::size_t threads_before = ThreadCount();
    const Outcome clean = RunOnce(c, std::nullopt, async);
    ASSERT_TRUE(clean.connected);
    ASSERT_TRUE(clean.succeeded) << clean.error_string;
    ASSERT_GT(clean.commands_heard, 0U);

    for (std::size_t n = 0; n < clean.commands_heard; ++n) {
      SCOPED_TRACE("unplugged at command " + std::to_string(n) + " of " +
                   std::to_string(clean.commands_heard));
      const Outcome o = RunOnce(c, static_cast<int>(n), async);
      ASSERT_TRUE(o.connected);
      EXPECT_FALSE(o.succeeded);
      // A host can always say why; the code, where the family's step gives one, is negative.
      EXPECT_FALSE(o.error_string.empty());
      EXPECT_LE(o.error, 0);
      EXPECT_LT(o.elapsed_ms, kMostMsPerRun);
      EXPECT_EQ(SettledThreadCount(threads_before), threads_before);
    }
  }

  platform::HeadlessUi ui_{1};
  platform::FixedClock clock_{platform::EncodeDateTime(2026, 6, 15, 12, 0, 0)};
};

class UnplugTest : public UnplugFixture, public ::testing::WithParamInterface<UnplugCase> {};

TEST_P(UnplugTest, EveryCommandUnpluggedEndsInFailure) {
  UnplugAtEveryCommand(GetParam(), false);
}

// The same through RunAsync: OnDone comes, with the failure in Error and ErrorString.
TEST_F(UnplugFixture, RunAsyncReportsEveryUnplugInOnDone) {
  UnplugAtEveryCommand({Operation::kReadFlash, ue::UnitKind::kSivrek32Mbit, "Sivrek32Mbit"}, true);
  UnplugAtEveryCommand({Operation::kDownloadTripbook, ue::UnitKind::kPathvaneCurrent, "Pathvane"},
                       true);
}

const UnplugCase kCases[] = {
    {Operation::kConnect, ue::UnitKind::kSivrek32Mbit, "Sivrek32Mbit"},
    {Operation::kConnect, ue::UnitKind::kSivrekPic32, "SivrekPic32"},
    {Operation::kConnect, ue::UnitKind::kPathvaneCurrent, "Pathvane"},
    {Operation::kConnect, ue::UnitKind::kPathvaneFtdi9600, "PathvaneFtdi9600"},
    {Operation::kReadFlash, ue::UnitKind::kSivrek32Mbit, "Sivrek32Mbit"},
    {Operation::kReadFlash, ue::UnitKind::kSivrekPic32, "SivrekPic32"},
    {Operation::kReadFlash, ue::UnitKind::kPathvaneCurrent, "Pathvane"},
    {Operation::kProgramFlash, ue::UnitKind::kSivrek32Mbit, "Sivrek32Mbit"},
    {Operation::kProgramFlash, ue::UnitKind::kSivrekPic32, "SivrekPic32"},
    {Operation::kProgramFlash, ue::UnitKind::kPathvaneCurrent, "Pathvane"},
    {Operation::kDownloadTripbook, ue::UnitKind::kSivrek32Mbit, "Sivrek32Mbit"},
    {Operation::kDownloadTripbook, ue::UnitKind::kSivrekPic32, "SivrekPic32"},
    {Operation::kDownloadTripbook, ue::UnitKind::kPathvaneCurrent, "Pathvane"},
    {Operation::kInstallDatabase, ue::UnitKind::kSivrek32Mbit, "Sivrek32Mbit"},
    {Operation::kInstallDatabase, ue::UnitKind::kSivrekPic32, "SivrekPic32"},
    {Operation::kInstallDatabase, ue::UnitKind::kPathvaneCurrent, "Pathvane"},
};

INSTANTIATE_TEST_SUITE_P(Operations, UnplugTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace fault_injection
