#include "host/update_progress.h"

#include <algorithm>
#include <utility>

namespace host {
namespace {

// RestartUnit counts its passes over the bus as progress of 300.
constexpr double kRestartPasses = 300;
// Before this much of a phase (time and share) its rate says too little.
constexpr int64_t kSettleMs = 1000;
constexpr double kSettleShare = 0.02;
// A new figure above the one shown is said only when it is this much larger.
constexpr double kRiseToTell = 1.0 / 3.0;

}  // namespace

TimeLeftEstimator::TimeLeftEstimator(Clock now_ms) : now_ms_(std::move(now_ms)) {}

void TimeLeftEstimator::Start(double total) {
  total_ = total;
  start_ms_ = now_ms_();
  shown_.reset();
}

void TimeLeftEstimator::Update(double done) {
  const int64_t elapsed = now_ms_() - start_ms_;
  if (total_ <= 0 || done <= 0 || elapsed < kSettleMs || done < total_ * kSettleShare) return;
  const double rate = done / (static_cast<double>(elapsed) / 1000.0);
  const double left = std::max(total_ - done, 0.0) / rate;
  if (!shown_ || left < *shown_ || left > *shown_ * (1 + kRiseToTell)) shown_ = left;
}

UpdateProgress::UpdateProgress(const UpdatePlan& plan, TimeLeftEstimator::Clock now_ms)
    : plan_(plan), total_seconds_(plan.Seconds()), estimator_(std::move(now_ms)) {}

void UpdateProgress::BeginStep(std::size_t step) {
  step_ = step;
  next_phase_ = 0;
  phase_.reset();
  in_phase_ = false;
  restart_ = false;
  Recompute();
}

std::optional<double> UpdateProgress::SecondsLeft() const {
  if (!in_phase_ || restart_ || !phase_) return std::nullopt;
  return estimator_.SecondsLeft();
}

void UpdateProgress::SetMaximum(double maximum) {
  // A run of another length is the next run.
  if (in_phase_ && maximum != maximum_) EndRun();
  maximum_ = maximum;
}

void UpdateProgress::SetValue(double value) {
  // A run starting again from its beginning is the next run too; the restart's own closing
  // report (0 of its passes) says the unit is back: the restart is through.
  if (in_phase_ && value <= 0 && value_ > 0) {
    const bool restart_over = restart_;
    EndRun();
    if (restart_over) {
      Recompute();
      return;
    }
  }
  if (!in_phase_) {
    in_phase_ = true;
    restart_ = maximum_ == kRestartPasses;
    const std::size_t phases =
        step_ < plan_.steps.size() ? plan_.steps[step_].phases.size() : std::size_t{0};
    if (restart_ || maximum_ >= kSmallestPlannedTransfer) {
      // The plan's short transfers have no run of their own to wait for.
      const std::vector<PlanPhase>& planned = plan_.steps[step_].phases;
      while (next_phase_ < phases && planned[next_phase_].kind != PlanPhase::Kind::kRestart &&
             static_cast<double>(planned[next_phase_].bytes) < kSmallestPlannedTransfer) {
        ++next_phase_;
      }
      if (next_phase_ < phases) phase_ = next_phase_++;
    }
    estimator_.Start(maximum_);
  }
  value_ = value;
  if (!restart_) estimator_.Update(value);
  Recompute();
}

void UpdateProgress::Finish() {
  fraction_ = 1;
  in_phase_ = false;
  phase_.reset();
  if (changed) changed();
}

void UpdateProgress::EndRun() {
  in_phase_ = false;
  phase_.reset();
  value_ = 0;
}

void UpdateProgress::Recompute() {
  if (total_seconds_ <= 0 || plan_.steps.empty()) return;
  const std::size_t step = std::min(step_, plan_.steps.size() - 1);
  double done = 0;
  for (std::size_t i = 0; i < step; ++i) done += plan_.steps[i].Seconds();
  const std::vector<PlanPhase>& phases = plan_.steps[step].phases;
  // The phases before the run under way (or before the next one) are through.
  const std::size_t through = phase_ ? *phase_ : std::min(next_phase_, phases.size());
  for (std::size_t i = 0; i < through; ++i) done += phases[i].seconds;
  if (phase_ && maximum_ > 0) {
    done += phases[*phase_].seconds * std::clamp(value_ / maximum_, 0.0, 1.0);
  }
  fraction_ = std::max(fraction_, std::min(done / total_seconds_, 1.0));
  if (changed) changed();
}

}  // namespace host
