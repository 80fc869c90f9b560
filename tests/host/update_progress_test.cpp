// The update's one progress bar and the time left of a flash transfer, on a clock the test sets:
// when a figure is given, how it follows the measured rate, and how the library's runs of
// progress values are placed in the plan's weighted phases.
#include "host/update_progress.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/update_check.h"

namespace {

using host::PlanPhase;
using host::PlanStep;
using host::TimeLeftEstimator;
using host::UpdatePlan;
using host::UpdateProgress;

class SetClock {
 public:
  TimeLeftEstimator::Clock Clock() {
    return [this] { return now_ms_; };
  }
  void Advance(int64_t ms) { now_ms_ += ms; }

 private:
  int64_t now_ms_ = 1000000;
};

TEST(TimeLeftEstimatorTest, SaysNothingUntilThePhaseHasRunASecondAndTwoPercent) {
  SetClock clock;
  TimeLeftEstimator estimator(clock.Clock());
  estimator.Start(100000);
  clock.Advance(900);
  estimator.Update(50000);  // half done, but under a second
  EXPECT_FALSE(estimator.SecondsLeft());
  clock.Advance(9100);
  estimator.Update(1000);  // ten seconds, but 1 %
  EXPECT_FALSE(estimator.SecondsLeft());
  clock.Advance(10000);
  estimator.Update(4000);  // 4 % in 20 s: 200 bytes a second, 96000 bytes left
  ASSERT_TRUE(estimator.SecondsLeft());
  EXPECT_DOUBLE_EQ(*estimator.SecondsLeft(), 480.0);
}

TEST(TimeLeftEstimatorTest, AtASteadyRateTheFigureIsTheRestOverTheRate) {
  SetClock clock;
  TimeLeftEstimator estimator(clock.Clock());
  estimator.Start(40000);
  for (int second = 1; second <= 8; ++second) {
    clock.Advance(1000);
    estimator.Update(second * 5000.0);  // 5000 bytes a second: 8 s in all
    ASSERT_TRUE(estimator.SecondsLeft()) << second;
    EXPECT_DOUBLE_EQ(*estimator.SecondsLeft(), 8.0 - second) << second;
  }
}

TEST(TimeLeftEstimatorTest, TheFigureDoesNotJumpBackUpWithASlightlySlowerStretch) {
  SetClock clock;
  TimeLeftEstimator estimator(clock.Clock());
  estimator.Start(100000);
  clock.Advance(2000);
  estimator.Update(20000);  // 10000 a second: 8 s left
  ASSERT_TRUE(estimator.SecondsLeft());
  EXPECT_DOUBLE_EQ(*estimator.SecondsLeft(), 8.0);
  // A slower second (5000 bytes): the measured rate is 25000 / 3 s, 9 s left, but the figure
  // shown stays at 8.
  clock.Advance(1000);
  estimator.Update(25000);
  EXPECT_DOUBLE_EQ(*estimator.SecondsLeft(), 8.0);
  // The transfer almost stalls: 26000 bytes in 6 s leaves about 17 s, more than a third above
  // the figure shown: it is said afresh.
  clock.Advance(3000);
  estimator.Update(26000);
  ASSERT_TRUE(estimator.SecondsLeft());
  EXPECT_NEAR(*estimator.SecondsLeft(), 74000.0 / (26000.0 / 6.0), 1e-9);
  // A new phase forgets the old one.
  estimator.Start(10);
  EXPECT_FALSE(estimator.SecondsLeft());
}

// Two steps: a read of 10 s, then a program of 20 s, a restart of 10 s and a read of 10 s.
// (Transfers in thousands of bytes below: under 1024 bytes a run is in no phase.)
UpdatePlan TwoSteps() {
  UpdatePlan plan;
  plan.steps.push_back({PlanStep::Kind::kBackup, "", "", {{PlanPhase::Kind::kRead, 10000, 10}}});
  plan.steps.push_back({PlanStep::Kind::kFirmware,
                        "fw.bin",
                        "Sivrek 2.4",
                        {{PlanPhase::Kind::kProgram, 20000, 20},
                         {PlanPhase::Kind::kRestart, 0, 10},
                         {PlanPhase::Kind::kRead, 10000, 10}}});
  return plan;
}

TEST(UpdateProgressTest, PlacesTheLibrarysRunsInTheWeightedPhases) {
  SetClock clock;
  const UpdatePlan plan = TwoSteps();
  UpdateProgress progress(plan, clock.Clock());
  std::vector<double> seen;
  progress.changed = [&] { seen.push_back(progress.Fraction()); };
  auto report = [&progress](double value, double maximum) {
    progress.SetMaximum(maximum);
    progress.SetValue(value);
  };

  progress.BeginStep(0);
  report(0, 10000);
  report(5000, 10000);
  EXPECT_DOUBLE_EQ(progress.Fraction(), 5.0 / 50.0);
  report(10000, 10000);
  progress.BeginStep(1);
  EXPECT_DOUBLE_EQ(progress.Fraction(), 10.0 / 50.0);
  report(0, 162);  // a flash index read on the way: in no phase
  report(162, 162);
  EXPECT_DOUBLE_EQ(progress.Fraction(), 10.0 / 50.0);
  report(0, 20000);
  clock.Advance(2000);
  report(10000, 20000);
  EXPECT_DOUBLE_EQ(progress.Fraction(), 20.0 / 50.0);
  ASSERT_TRUE(progress.SecondsLeft());
  EXPECT_DOUBLE_EQ(*progress.SecondsLeft(), 2.0);  // the measured rate, not the plan's
  report(20000, 20000);
  // The restart's passes: no time left, the bar still moves.
  report(0, 300);
  EXPECT_FALSE(progress.SecondsLeft());
  report(150, 300);
  EXPECT_DOUBLE_EQ(progress.Fraction(), 35.0 / 50.0);
  clock.Advance(5000);
  report(0, 300);  // RestartUnit's closing report: the unit is back
  EXPECT_DOUBLE_EQ(progress.Fraction(), 40.0 / 50.0);
  EXPECT_FALSE(progress.SecondsLeft());
  report(0, 10000);
  report(5000, 10000);
  EXPECT_DOUBLE_EQ(progress.Fraction(), 45.0 / 50.0);
  report(10000, 10000);
  EXPECT_DOUBLE_EQ(progress.Fraction(), 1.0);
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i], seen[i - 1]) << i;
}

TEST(UpdateProgressTest, ShortPlannedTransfersAreStepsOver) {
  SetClock clock;
  UpdatePlan plan;
  plan.steps.push_back({PlanStep::Kind::kDatabase,
                        "db.bin",
                        "Sverige",
                        {{PlanPhase::Kind::kRead, 30, 1},
                         {PlanPhase::Kind::kProgram, 20000, 20},
                         {PlanPhase::Kind::kRead, 20000, 19}}});
  UpdateProgress progress(plan, clock.Clock());
  progress.BeginStep(0);
  progress.SetMaximum(30);  // the positions: a run of its own, but too short to place
  progress.SetValue(0);
  progress.SetValue(30);
  EXPECT_DOUBLE_EQ(progress.Fraction(), 0.0);
  progress.SetMaximum(20000);
  progress.SetValue(0);
  progress.SetValue(10000);
  EXPECT_DOUBLE_EQ(progress.Fraction(), 11.0 / 40.0);
  progress.SetValue(20000);
  progress.SetValue(0);  // the read back
  progress.SetValue(20000);
  EXPECT_DOUBLE_EQ(progress.Fraction(), 1.0);
}

TEST(UpdateProgressTest, MoreRunsThanThePlanSaysStayInTheStep) {
  SetClock clock;
  const UpdatePlan plan = TwoSteps();
  UpdateProgress progress(plan, clock.Clock());
  progress.BeginStep(0);
  for (int run = 0; run < 4; ++run) {
    progress.SetMaximum(10000 + run);
    progress.SetValue(0);
    progress.SetValue(10000 + run);
    EXPECT_DOUBLE_EQ(progress.Fraction(), 10.0 / 50.0) << run;
    EXPECT_EQ(progress.SecondsLeft().has_value(), false) << run;
  }
  // The run said every step is done: the bar is full whatever the plan's phases saw.
  progress.Finish();
  EXPECT_DOUBLE_EQ(progress.Fraction(), 1.0);
}

struct VersionCase {
  std::string text;
  std::optional<std::pair<uint8_t, uint8_t>> version;
};

TEST(FirmwareVersionTest, ReadsMajorDotMinor) {
  const std::vector<VersionCase> cases = {
      {"1.9", std::pair<uint8_t, uint8_t>{1, 9}},
      {"2.15", std::pair<uint8_t, uint8_t>{2, 15}},
      {"255.0", std::pair<uint8_t, uint8_t>{255, 0}},
      {"256.0", std::nullopt},
      {"2", std::nullopt},
      {"2.", std::nullopt},
      {".4", std::nullopt},
      {"2.4a", std::nullopt},
      {"-1.4", std::nullopt},
      {"", std::nullopt},
  };
  for (const VersionCase& c : cases) {
    EXPECT_EQ(host::ParseFirmwareVersion(c.text), c.version) << c.text;
  }
}

}  // namespace
