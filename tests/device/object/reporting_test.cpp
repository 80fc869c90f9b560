// Memo, status and progress reports, from the main thread and from workers.
#include <string>
#include <vector>

#include "device_object_fixture.h"
#include "platform/timing.h"

namespace {

using ReportingTest = DeviceObjectTest;

// One SetProgress call, after an optional pause.
struct ProgressStep {
  int64_t value;
  int64_t max;
  // Defaults to 0, so a step written as {1, 100} follows the one before it without delay, while
  // {1, 100, 60} first waits 60 ms.
  int64_t pause_before_ms = 0;
};

// One device receives all steps of a case in order. A value that the throttle drops is simply
// absent from shown, so {0, 1, 100} sent without pauses gives {0, 100}.
struct ThrottleCase {
  const char* name;
  std::vector<ProgressStep> steps;
  std::vector<double> shown;  // values that reach the bar, in order
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failure output
// instead of a dump of the struct.
void PrintTo(const ThrottleCase& c, std::ostream* os) {
  *os << c.name;
}

class ProgressThrottleTest : public DeviceObjectTest,
                             public ::testing::WithParamInterface<ThrottleCase> {};

TEST_P(ProgressThrottleTest, OnlyIntermediateValuesWithinFiftyMillisecondsAreDropped) {
  AttachHooks();
  // Let the stopwatch started by Create pass the interval, so that the first
  // step of every case starts from a settled state.
  platform::SleepMs(60);
  for (const ProgressStep& step : GetParam().steps) {
    // The pause comes before the call, so it lengthens the gap to the previous step and not to the
    // next one.
    if (step.pause_before_ms > 0) platform::SleepMs(step.pause_before_ms);
    device_->SetProgress(step.value, step.max);
  }
  // Comparing the whole vector checks order as well, and catches a value that should have been
  // dropped.
  EXPECT_EQ(bar_.values, GetParam().shown);
}

// A value at or below 0 counts as first and one at or above max counts as last; both pass at once,
// which is why 5 of 0 and 150 of 100 are shown. The last case traces the interval: 0 is shown, 40
// comes 60 ms later and is shown, 41 follows immediately and is dropped, and 42 passes after
// another 60 ms.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgressThrottleTest,
    ::testing::Values(
        ThrottleCase{"FirstShownNextDroppedLastShown", {{0, 100}, {1, 100}, {100, 100}}, {0, 100}},
        ThrottleCase{"ValueAtOrAboveZeroMaxShown", {{0, 100}, {5, 0}}, {0, 5}},
        ThrottleCase{"NegativeValueCountsAsFirst", {{0, 100}, {-3, 100}}, {0, -3}},
        ThrottleCase{"OverMaxShown", {{0, 100}, {150, 100}}, {0, 150}},
        ThrottleCase{"IntermediateShownAfterInterval", {{0, 100}, {1, 100, 60}}, {0, 1}},
        ThrottleCase{"IntervalCountsFromLastShownUpdate",
                     {{0, 100}, {40, 100, 60}, {41, 100}, {42, 100, 60}},
                     {0, 40, 42}}),
    [](const ::testing::TestParamInfo<ThrottleCase>& case_info) { return case_info.param.name; });

TEST_F(ReportingTest, ProgressSetsMaximumBeforeValue) {
  AttachHooks();
  // Value 0 counts as first, so it reaches the bar without the settling pause that the throttle
  // cases need.
  device_->SetProgress(0, 250);
  EXPECT_EQ(bar_.Maximum(), 250.0);
  EXPECT_EQ(bar_.Value(), 0.0);
}

// The two expected empty status lines are one from the main thread and one from the worker, so
// both paths treat empty text alike.
TEST_F(ReportingTest, EmptyMemoLineIsDroppedAndEmptyStatusLineKept) {
  AttachHooks();
  device_->ShowMemo("");
  device_->AddStatus("");
  OnWorker([this] {
    device_->ShowMemo("");
    device_->AddStatus("");
  });
  ui_.PumpMain();
  EXPECT_TRUE(memo_.lines.empty());
  EXPECT_EQ(status_.lines, (std::vector<std::string>{"", ""}));
}

TEST_F(ReportingTest, OnMainThreadReportsArriveAtOnce) {
  AttachHooks();
  device_->ShowMemo("Läser flashminnet");
  device_->AddStatus("Punkt 1");
  EXPECT_EQ(memo_.lines, std::vector<std::string>{"Läser flashminnet"});
  EXPECT_EQ(status_.lines, std::vector<std::string>{"Punkt 1"});
  // Zero closures run here, which shows that the main-thread calls above went straight to the
  // views and left nothing in the queue.
  EXPECT_EQ(ui_.PumpMain(), 0u);
}

TEST_F(ReportingTest, WorkerReportsWaitForTheMainThread) {
  AttachHooks();
  OnWorker([this] {
    device_->ShowMemo("a");
    device_->AddStatus("b");
    device_->SetProgress(0, 10);
  });
  // These checks rely on OnWorker returning after its lambda has finished. The reports are then
  // queued, but the views must stay untouched until PumpMain.
  EXPECT_TRUE(memo_.lines.empty());
  EXPECT_TRUE(status_.lines.empty());
  EXPECT_TRUE(bar_.values.empty());
  ui_.PumpMain();
  EXPECT_EQ(memo_.lines, std::vector<std::string>{"a"});
  EXPECT_EQ(status_.lines, std::vector<std::string>{"b"});
  EXPECT_EQ(bar_.values, std::vector<double>{0});
}

TEST_F(ReportingTest, ClosuresDoNothingWhenTheirHookBecameNull) {
  AttachHooks();
  OnWorker([this] {
    device_->ShowMemo("sent");
    device_->AddStatus("sent");
    device_->StatusBeginUpdate();
    device_->StatusEndUpdate();
    device_->SetProgress(0, 10);
  });
  // The hooks were set when the worker reported, so the closures are already queued. Clearing the
  // hooks now means that each closure has to look at its hook again when it runs.
  device_->Memo = nullptr;
  device_->Bar = nullptr;
  device_->Status = nullptr;
  // Five closures still run, one for each of the five calls, but they find null and leave the
  // views and the begin and end counters alone.
  EXPECT_EQ(ui_.PumpMain(), 5u);
  EXPECT_TRUE(memo_.lines.empty());
  EXPECT_TRUE(status_.lines.empty());
  EXPECT_EQ(status_.begin_calls, 0);
  EXPECT_EQ(status_.end_calls, 0);
  EXPECT_TRUE(bar_.values.empty());
}

TEST_F(ReportingTest, ClosuresReportToTheHookSetWhenTheyRun) {
  AttachHooks();
  // The closure must not hold the view that was set when it was posted. It reads Memo when it
  // runs, so "ny" lands in the replacement.
  OnWorker([this] { device_->ShowMemo("ny"); });
  platform::RecordingTextView other;
  device_->Memo = &other;
  ui_.PumpMain();
  EXPECT_TRUE(memo_.lines.empty());
  EXPECT_EQ(other.lines, std::vector<std::string>{"ny"});
}

// AttachHooks is not called, so the hooks are null from the start. Here the check happens before
// posting, in addition to the one made inside the closures.
TEST_F(ReportingTest, NullHooksMakeEveryReportANoOperation) {
  device_->ShowMemo("x");
  device_->AddStatus("x");
  device_->StatusBeginUpdate();
  device_->StatusEndUpdate();
  device_->SetProgress(0, 1);
  OnWorker([this] {
    device_->ShowMemo("x");
    device_->AddStatus("x");
    device_->SetProgress(1, 1);
  });
  EXPECT_EQ(ui_.PumpMain(), 0u);  // nothing was even posted
}

// A status list that records the order of additions and update brackets.
class EventList : public platform::StringList {
 public:
  // All three overrides write to one vector, because separate counters could not show whether an
  // addition fell inside its bracket.
  void Add(const std::string& line) override { events.push_back("add " + line); }
  void BeginUpdate() override { events.push_back("begin"); }
  void EndUpdate() override { events.push_back("end"); }
  std::vector<std::string> events;
};

TEST_F(ReportingTest, UpdateBracketSurroundsTheBatchOnMainAndFromWorkers) {
  EventList list;
  device_->Status = &list;
  const auto batch = [this] {
    device_->StatusBeginUpdate();
    device_->AddStatus("1");
    device_->AddStatus("2");
    device_->StatusEndUpdate();
  };
  batch();
  // The begin and end calls must travel through the same queue as the additions. If they ran
  // directly on the worker, both would be recorded before "add 1".
  OnWorker(batch);
  ui_.PumpMain();
  const std::vector<std::string> one{"begin", "add 1", "add 2", "end"};
  std::vector<std::string> twice = one;
  twice.insert(twice.end(), one.begin(), one.end());
  EXPECT_EQ(list.events, twice);
}

TEST_F(ReportingTest, HideVisualSwitchesReportingOffAndRestoreVisualBack) {
  AttachHooks();
  device_->HideVisual();
  EXPECT_EQ(device_->Memo.load(), nullptr);
  EXPECT_EQ(device_->Bar.load(), nullptr);
  EXPECT_EQ(device_->Status.load(), nullptr);
  // Reports made while hidden are lost, not saved up: the views are still empty after
  // RestoreVisual.
  device_->ShowMemo("dold");
  device_->AddStatus("dold");
  device_->SetProgress(0, 1);
  device_->RestoreVisual();
  EXPECT_EQ(device_->Memo.load(), &memo_);
  EXPECT_EQ(device_->Bar.load(), &bar_);
  EXPECT_EQ(device_->Status.load(), &status_);
  EXPECT_TRUE(memo_.lines.empty());
  EXPECT_TRUE(status_.lines.empty());
  EXPECT_TRUE(bar_.values.empty());
  // The shadows are left as they were.
  EXPECT_EQ(device_->MemoT, &memo_);
}

TEST_F(ReportingTest, HideVisualTwiceThenRestoreLeavesAllHooksNull) {
  AttachHooks();
  device_->HideVisual();
  // The second call saves the hooks again, which are null by now, and so overwrites the saved
  // pointers. HideVisual and RestoreVisual must therefore be paired one to one.
  device_->HideVisual();
  device_->RestoreVisual();
  EXPECT_EQ(device_->Memo.load(), nullptr);
  EXPECT_EQ(device_->Bar.load(), nullptr);
  EXPECT_EQ(device_->Status.load(), nullptr);
  EXPECT_EQ(device_->MemoT, nullptr);
  EXPECT_EQ(device_->BarT, nullptr);
  EXPECT_EQ(device_->StatusT, nullptr);
}

}  // namespace
