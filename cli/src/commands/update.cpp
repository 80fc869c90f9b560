// update: the plan that brings the unit up to date (the newer database, the newer firmware, each
// after a verified backup in the unit's store unless --no-backup), printed; with --apply it is
// carried out, each step verified and in the unit's history, with one progress bar over all
// steps. Without --apply nothing is written to the unit.
#include <string>

#include "command.h"
#include "errors.h"
#include "host/update_plan.h"
#include "host/update_progress.h"
#include "host/update_writer.h"
#include "platform/timing.h"
#include "session.h"
#include "update_report.h"

namespace cli {
namespace {

class UpdateCommand : public Command {
 public:
  std::string Name() const override { return "update"; }
  std::string Summary() const override {
    return "print the plan that updates the unit's database and firmware; --apply carries it out";
  }
  void Setup(CLI::App& command) override {
    command.add_flag("--apply", apply_,
                     "carry the plan out: install the newer database, then the newer firmware (the "
                     "unit restarts), each after a verified backup unless --no-backup");
  }
  void Run(Session& session) override {
    const host::UpdateCheck check = CheckUnit(session);
    TPathvaneSivrek& d = session.Device();
    nlohmann::ordered_json& r = session.Result();
    r["ok"] = check.problems.empty();
    r.update(CheckJson(d, check));
    if (!check.problems.empty()) {
      throw CommandFailure(host::EnglishCheckProblemText(check.problems.front()));
    }
    const host::UpdatePlan plan = host::MakeUpdatePlan(d, check, !session.Options().no_backup);
    r["plan"] = PlanJson(plan);
    PrintPlan(session, plan);
    r["applied"] = false;
    if (!apply_ || plan.steps.empty()) return;
    Apply(session, check, plan);
  }

 private:
  static void Apply(Session& session, const host::UpdateCheck& check,
                    const host::UpdatePlan& plan) {
    TPathvaneSivrek& d = session.Device();
    TerminalBar& bar = session.Bar();
    host::UpdateProgress progress(plan, [] { return platform::MonotonicMs(); });
    progress.changed = [&progress, &bar] {
      const std::optional<double> left = progress.SecondsLeft();
      bar.SetNote(left ? DurationText(*left) + " left in this phase" : std::string());
      bar.SetMaximum(1000);
      bar.SetValue(progress.Fraction() * 1000);
    };
    host::UpdateWriter writer({session.Options().data_dir, "tripbook-unit " TBF_VERSION,
                               !session.Options().no_backup, [&d](const std::string& id) {
                                 d.ShowMemo("backup " + id +
                                            " kept and verified (tripbook-unit restore " + id +
                                            " writes it back)");
                               }});
    host::UpdateObserver observer;
    observer.step_started = [&session, &plan, &progress](std::size_t step) {
      platform::Ui().PostToMain([&session, &plan, &progress, step] {
        session.Memo().AppendLine("step " + std::to_string(step + 1) + " of " +
                                  std::to_string(plan.steps.size()) + ": " +
                                  host::EnglishStepName(plan.steps[step].kind));
        progress.BeginStep(step);
      });
    };
    d.Bar = &progress;
    host::UpdateOutcome outcome;
    try {
      session.Run([&] {
        outcome = host::RunUpdatePlan(d, check, plan, writer, observer);
        return outcome.result == host::UpdateOutcome::Result::kDone;
      });
    } catch (const CommandFailure&) {
      // Ctrl-C: the run stopped where the library let it.
      d.Bar = &bar;
      if (outcome.result == host::UpdateOutcome::Result::kDone) {
        outcome.result = host::UpdateOutcome::Result::kCancelled;
      }
    }
    if (outcome.result == host::UpdateOutcome::Result::kDone) progress.Finish();
    d.Bar = &bar;
    nlohmann::ordered_json& r = session.Result();
    r["applied"] = outcome.result == host::UpdateOutcome::Result::kDone;
    r["position_memory_unfit"] = outcome.position_memory_unfit;
    r["backups"] = nlohmann::ordered_json::array();
    for (const host::UnitWriteResult& step : writer.Results()) {
      if (!step.backup_id.empty()) r["backups"].push_back(step.backup_id);
      if (step.written && step.problem) {
        session.Memo().AppendLine("the unit's history was not written: " +
                                  host::EnglishStoreText(*step.problem));
      }
    }
    r["lines"] = session.Memo().lines;
    if (outcome.result != host::UpdateOutcome::Result::kDone) {
      r["stopped_at"] = host::EnglishStepName(plan.steps[outcome.stopped_at].kind);
      throw CommandFailure(host::EnglishOutcomeText(plan, outcome));
    }
    session.Print(host::EnglishOutcomeText(plan, outcome));
  }

  bool apply_ = false;
};

const bool update_registered = RegisterCommand<UpdateCommand>();

}  // namespace
}  // namespace cli
