// One progress bar over all steps of an update, and the time left of the phase under way.
//
// The device library reports each flash transfer and each restart as its own run of progress
// values (SetProgress); UpdateProgress takes those in place of the host's bar, places them in the
// plan's phases in order and gives one fraction for the whole update, weighted by each phase's
// estimated time. Runs of less than kSmallestPlannedTransfer bytes (a flash index, a restart
// marker) are in no phase, and the plan's phases that short get no run: the bar holds still
// through them. A time left is given only while a
// flash transfer runs, from the rate measured since that transfer began, never during a restart
// (whose end no rate tells).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "host/update_plan.h"
#include "platform/ui_services.h"

namespace host {

// The time left of one phase from its own measured rate. The clock is the caller's (milliseconds
// on a monotonic clock), so that tests can set it.
class TimeLeftEstimator {
 public:
  using Clock = std::function<int64_t()>;
  explicit TimeLeftEstimator(Clock now_ms);

  // A phase of `total` units (bytes) begins now.
  void Start(double total);
  // `done` units of it are through.
  void Update(double done);
  // Seconds left at the rate measured so far; nothing until the phase has run long enough to
  // tell (a second and 2 % of it). The figure only falls as the phase goes, unless the measured
  // rate drops by more than a third: then it is said afresh.
  std::optional<double> SecondsLeft() const { return shown_; }

 private:
  Clock now_ms_;
  double total_ = 0;
  int64_t start_ms_ = 0;
  std::optional<double> shown_;
};

class UpdateProgress : public platform::ProgressBar {
 public:
  static constexpr double kSmallestPlannedTransfer = 1024;

  UpdateProgress(const UpdatePlan& plan, TimeLeftEstimator::Clock now_ms);

  // The run began step `step` (posted to the main thread by the observer, so it arrives in order
  // with the library's progress).
  void BeginStep(std::size_t step);
  // The update has run every step: the bar is full.
  void Finish();
  // The whole update's fraction done, 0 to 1; never goes back.
  double Fraction() const { return fraction_; }
  // The phase under way is a flash transfer whose time left is known.
  std::optional<double> SecondsLeft() const;
  // Called after every change (on the main thread).
  std::function<void()> changed;

  // The library's progress (platform::ProgressBar).
  void SetMaximum(double maximum) override;
  void SetValue(double value) override;
  double Maximum() const override { return maximum_; }
  double Value() const override { return value_; }

 private:
  void EndRun();
  void Recompute();

  const UpdatePlan& plan_;
  double total_seconds_ = 0;
  std::size_t step_ = 0;
  std::size_t next_phase_ = 0;        // the plan's phase the next planned run is
  std::optional<std::size_t> phase_;  // the plan's phase the run under way is, if any
  bool in_phase_ = false;             // a run is under way
  double maximum_ = 0;
  double value_ = 0;
  double fraction_ = 0;
  bool restart_ = false;
  TimeLeftEstimator estimator_;
};

}  // namespace host
