// The run of an update plan: each step through the writer, verified, stopping at the first
// failure and between steps on Cancelled.
#include <algorithm>

#include "host/installation_positions.h"
#include "host/sleep_inhibitor.h"
#include "host/update_plan.h"
#include "host/update_writer.h"

namespace host {
namespace {

using Why = UpdateOutcome::Why;

std::string Hex(uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  do {
    text.insert(text.begin(), kDigits[value % 16]);
    value /= 16;
  } while (value != 0);
  return text;
}

class Run {
 public:
  Run(TPathvaneSivrek& d, const UpdateCheck& check, const UpdatePlan& plan, UpdateWriter& writer)
      : d_(d), check_(check), plan_(plan), writer_(writer) {}

  UpdateOutcome Go(const UpdateObserver& observer) {
    // Each write holds its own inhibitor; this one also covers the restarts and checks between
    // them, so the computer cannot sleep half-way through the plan.
    const SleepInhibitor awake(InhibitorWho(writer_.Program()), "Updating the unit");
    const std::vector<PlanStep>& steps = plan_.steps;
    for (std::size_t i = 0; i < steps.size(); ++i) {
      if (d_.Cancelled) return Cancelled(i, false);
      // A backup is taken by the write it precedes.
      const bool backed = steps[i].kind == PlanStep::Kind::kBackup;
      if (backed && i + 1 == steps.size()) break;
      current_ = i;
      if (observer.step_started) observer.step_started(i);
      std::function<void()> backup_kept;
      if (backed) {
        backup_kept = [this, &observer, i] {
          if (observer.step_ended) observer.step_ended(i, true);
          current_ = i + 1;
          if (observer.step_started) observer.step_started(i + 1);
        };
      }
      const bool ok = Step(steps[backed ? i + 1 : i], backup_kept);
      if (observer.step_ended) observer.step_ended(current_, ok);
      if (!ok) {
        if (d_.Cancelled && outcome_.why != Why::kReadBack &&
            outcome_.why != Why::kVersionUnchanged) {
          // Stopped before the step wrote anything counts as stopped before the step.
          return Cancelled(current_, writing_);
        }
        outcome_.result = UpdateOutcome::Result::kFailed;
        outcome_.stopped_at = current_;
        outcome_.error_code = d_.Error;
        return outcome_;
      }
      if (backed) ++i;
    }
    return outcome_;
  }

 private:
  UpdateOutcome Cancelled(std::size_t step, bool inside) {
    outcome_.result = UpdateOutcome::Result::kCancelled;
    outcome_.stopped_at = step;
    outcome_.inside_step = inside;
    outcome_.error_code = d_.Error;
    return outcome_;
  }

  bool Fail(Why why, std::string error) {
    outcome_.why = why;
    outcome_.error = std::move(error);
    return false;
  }

  bool Step(const PlanStep& step, const std::function<void()>& backup_kept) {
    d_.ErrorString.clear();
    writing_ = false;
    std::function<bool()> write = [this] { return InstallDatabase(); };
    if (step.kind == PlanStep::Kind::kFirmware) write = [this] { return InstallFirmware(); };
    // The write leaves its own failure (Fail) in the outcome; the store's refusal is the backup's.
    const UnitWriteResult result = writer_.Write(d_, check_, step, backup_kept, write);
    if (result.refused) {
      outcome_.store_problem = result.problem;
      return Fail(Why::kBackup, result.problem ? EnglishStoreText(*result.problem) : "");
    }
    d_.Error = result.Error;
    d_.ErrorString = result.ErrorString;
    return result.written;
  }

  bool InstallDatabase() {
    // As the Databaser page does: the unit's personal positions are read before the database is
    // fetched again (the download leaves the device object with the image's flash map), and a
    // fresh list gives an image without the room an earlier installation reserved in it.
    // An unfit Pathvane position memory holds nothing to carry over: the database goes in
    // without positions, as from the Databaser page and database-install.
    const PositionsBeforeInstall positions = ReadPositionsBeforeInstall(d_, d_.IsCam);
    if (!InstallationGoesOn(positions)) return Fail(Why::kPositions, d_.ErrorString);
    const bool keep = KeepsPositions(positions);
    outcome_.position_memory_unfit = positions == PositionsBeforeInstall::kUnfitMemory;
    if (d_.Cancelled) return false;
    if (!d_.DownloadDatabaseList(false)) return Fail(Why::kDownload, d_.ErrorString);
    int32_t index = -1;
    for (int32_t i = 0; i < d_.NumDB; ++i) {
      if (d_.DatabaseList[static_cast<std::size_t>(i)].Filename == check_.database.file_name) {
        index = i;
        break;
      }
    }
    if (index < 0 || !d_.DownloadDatabase(index)) return Fail(Why::kDownload, d_.ErrorString);
    if (d_.Cancelled) return false;
    d_.ErrorString.clear();
    writing_ = true;
    if (!d_.InstallDatabase(index, keep, 0)) return Fail(Why::kInstall, d_.ErrorString);
    if (d_.IsPathvane) return true;  // programmed with read-back verification
    // A Sivrek database is programmed without reading it back: read it back here.
    const DatabaseListStruct& entry = d_.DatabaseList[static_cast<std::size_t>(index)];
    std::vector<uint8_t> back(entry.TopAddress);
    if (!d_.ReadFlash(0, entry.TopAddress, back.data())) {
      return Fail(Why::kReadBack, d_.ErrorString);
    }
    const auto difference = std::mismatch(back.begin(), back.end(), entry.buffer.begin());
    if (difference.first != back.end()) {
      return Fail(Why::kReadBack, Hex(static_cast<uint32_t>(difference.first - back.begin())));
    }
    return true;
  }

  bool InstallFirmware() {
    d_.ErrorString.clear();
    writing_ = true;
    if (!d_.InstallFirmware(check_.firmware.index)) return Fail(Why::kInstall, d_.ErrorString);
    // The unit came back: it must now report the new version (a Sivrek one at least the
    // catalogue's current one).
    const std::optional<std::pair<uint8_t, uint8_t>> wanted =
        ParseFirmwareVersion(check_.firmware.version);
    const std::pair<uint8_t, uint8_t> now{d_.VerHi, d_.VerLo};
    if (wanted && (d_.IsSivrek ? now < *wanted : now != *wanted)) {
      return Fail(Why::kVersionUnchanged, UnitFirmwareVersion(d_));
    }
    return true;
  }

  TPathvaneSivrek& d_;
  const UpdateCheck& check_;
  const UpdatePlan& plan_;
  UpdateWriter& writer_;
  UpdateOutcome outcome_;
  std::size_t current_ = 0;  // the step under way
  bool writing_ = false;     // the step has begun to write the unit
};

}  // namespace

UpdateOutcome RunUpdatePlan(TPathvaneSivrek& device, const UpdateCheck& check,
                            const UpdatePlan& plan, UpdateWriter& writer,
                            const UpdateObserver& observer) {
  return Run(device, check, plan, writer).Go(observer);
}

std::string EnglishOutcomeText(const UpdatePlan& plan, const UpdateOutcome& outcome) {
  if (outcome.result == UpdateOutcome::Result::kDone) {
    return outcome.position_memory_unfit
               ? "the unit is updated; no personal positions were kept: the unit's position "
                 "memory does not fit the unit"
               : "the unit is updated";
  }
  const std::string step = outcome.stopped_at < plan.steps.size()
                               ? EnglishStepName(plan.steps[outcome.stopped_at].kind)
                               : std::string("update");
  const std::string done =
      outcome.stopped_at == 0 ? "nothing was written to the unit" : "the steps before it are done";
  if (outcome.result == UpdateOutcome::Result::kCancelled) {
    return outcome.inside_step ? "stopped during the " + step + " step; " + done
                               : "stopped before the " + step + " step; " + done;
  }
  std::string text = "the " + step + " step failed";
  switch (outcome.why) {
    case UpdateOutcome::Why::kBackup:
      // The store's line says that nothing was written in this step and what helps.
      return text + ": " + outcome.error +
             (outcome.stopped_at == 0 ? "" : "; the steps before it are done");
    case UpdateOutcome::Why::kPositions:
      text += " (the unit's personal positions could not be read; it was not written)";
      break;
    case UpdateOutcome::Why::kDownload:
      text += " (the database could not be downloaded again; the unit was not written)";
      break;
    case UpdateOutcome::Why::kReadBack:
      text += " (the database read back differs from the image at " + outcome.error + "h)";
      return text + "; " + done;
    case UpdateOutcome::Why::kVersionUnchanged:
      text += " (the unit reports firmware " + outcome.error + " after the restart)";
      return text + "; " + done;
    case UpdateOutcome::Why::kInstall:
    case UpdateOutcome::Why::kNone:
      break;
  }
  if (!outcome.error.empty()) text += ": " + outcome.error;
  return text + "; " + done;
}

}  // namespace host
