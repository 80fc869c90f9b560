// The run of an update plan: each step through the writer, verified, stopping at the first
// failure and between steps on Cancelled.
#include <algorithm>
#include <cstring>

#include "host/update_plan.h"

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

// The EEPROM image the device object holds after a load, as bytes.
std::vector<uint8_t> EepromBytes(const TPathvaneSivrek& d) {
  const uint8_t* begin = d.IsSivrek ? reinterpret_cast<const uint8_t*>(&d.SivrekEE)
                                    : reinterpret_cast<const uint8_t*>(&d.PathvaneEE);
  const std::size_t size = d.IsSivrek ? sizeof d.SivrekEE : sizeof d.PathvaneEE;
  std::vector<uint8_t> bytes(std::min<std::size_t>(d.eepromsize, size));
  std::memcpy(bytes.data(), begin, bytes.size());
  return bytes;
}

class Run {
 public:
  Run(TPathvaneSivrek& d, const UpdateCheck& check, const UpdatePlan& plan, UpdateWriter& writer)
      : d_(d), check_(check), plan_(plan), writer_(writer) {}

  UpdateOutcome Go(const UpdateObserver& observer) {
    for (std::size_t i = 0; i < plan_.steps.size(); ++i) {
      if (d_.Cancelled) return Cancelled(i, false);
      if (observer.step_started) observer.step_started(i);
      const bool ok = Step(plan_.steps[i]);
      if (observer.step_ended) observer.step_ended(i, ok);
      if (!ok) {
        if (d_.Cancelled && outcome_.why != Why::kReadBack &&
            outcome_.why != Why::kVersionUnchanged) {
          // Stopped before the step wrote anything counts as stopped before the step.
          return Cancelled(i, writing_);
        }
        outcome_.result = UpdateOutcome::Result::kFailed;
        outcome_.stopped_at = i;
        outcome_.error_code = d_.Error;
        return outcome_;
      }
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

  bool Step(const PlanStep& step) {
    d_.ErrorString.clear();
    writing_ = false;
    switch (step.kind) {
      case PlanStep::Kind::kBackup: {
        std::string why;
        return writer_.Backup(d_, plan_, why) || Fail(Why::kBackup, why);
      }
      case PlanStep::Kind::kDatabase:
        return writer_.Write(d_, step, [this] { return InstallDatabase(); });
      case PlanStep::Kind::kFirmware:
        return writer_.Write(d_, step, [this] { return InstallFirmware(); });
    }
    return false;
  }

  bool InstallDatabase() {
    // As the Databaser page does: the unit's personal positions are read before the database is
    // fetched again (the download leaves the device object with the image's flash map), and a
    // fresh list gives an image without the room an earlier installation reserved in it.
    const bool keep = d_.IsCam;
    if (keep && !d_.GetPersonalCams(0)) return Fail(Why::kPositions, d_.ErrorString);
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
  bool writing_ = false;  // the step has begun to write the unit
};

// The flash range the plan's backup step reads.
uint64_t BackupFlashBytes(const UpdatePlan& plan) {
  if (plan.steps.empty() || plan.steps.front().kind != PlanStep::Kind::kBackup) return 0;
  return plan.steps.front().phases.back().bytes;
}

}  // namespace

bool MemoryBackupWriter::Backup(TPathvaneSivrek& d, const UpdatePlan& plan, std::string& why) {
  const bool eeprom = d.IsSivrek ? d.LoadSivrekEE(true) : d.LoadPathvaneEE();
  if (!eeprom && d.eepromsize > 0) {
    why = d.ErrorString;
    return false;
  }
  eeprom_ = EepromBytes(d);
  const auto bytes = static_cast<uint32_t>(BackupFlashBytes(plan));
  flash_.assign(bytes, 0);
  std::vector<uint8_t> second(bytes, 0);
  if (!d.ReadFlash(0, bytes, flash_.data()) || !d.ReadFlash(0, bytes, second.data())) {
    why = d.ErrorString;
    return false;
  }
  if (second != flash_) {
    why = "two reads of the flash differ";
    return false;
  }
  return true;
}

bool MemoryBackupWriter::Write(TPathvaneSivrek&, const PlanStep&,
                               const std::function<bool()>& write) {
  return write();
}

UpdateOutcome RunUpdatePlan(TPathvaneSivrek& device, const UpdateCheck& check,
                            const UpdatePlan& plan, UpdateWriter& writer,
                            const UpdateObserver& observer) {
  return Run(device, check, plan, writer).Go(observer);
}

std::string EnglishOutcomeText(const UpdatePlan& plan, const UpdateOutcome& outcome) {
  if (outcome.result == UpdateOutcome::Result::kDone) return "the unit is updated";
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
      text += " (the backup could not be taken)";
      break;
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
