// The update of a unit as a plan of steps (backup, database, firmware, in that order) made from a
// check, with what each step moves over the link and how long that takes at the link's rate, and
// the run of that plan. Both hosts show and run this one plan.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "host/store_problem.h"
#include "host/update_check.h"

namespace host {

// What the unit's link moves per second, as measured behind each bridge (flash_link_bench), and
// how long a restart after new firmware takes.
struct LinkRate {
  std::string link;  // "cdc" or "ftdi"
  double read_bytes_per_second = 0;
  double program_bytes_per_second = 0;
  double restart_seconds = 0;
};
LinkRate RateOf(const TPathvaneSivrek& device);

// One stretch of a step that reports progress on its own (a flash read, a programming, a
// restart): in the order the library reports them.
struct PlanPhase {
  enum class Kind { kRead, kProgram, kRestart };
  Kind kind = Kind::kRead;
  uint64_t bytes = 0;  // 0 for a restart
  double seconds = 0;  // the estimate at the link's rate
  // A flash transfer's time left can be told from its measured rate; a restart's cannot.
  bool RateKnown() const { return kind != Kind::kRestart; }
};

struct PlanStep {
  enum class Kind { kBackup, kDatabase, kFirmware };
  Kind kind = Kind::kBackup;
  std::string file_name;    // the database's or firmware's file on the server
  std::string description;  // the catalogue's text for it
  std::vector<PlanPhase> phases;

  uint64_t Bytes() const;
  double Seconds() const;
};

struct UpdatePlan {
  LinkRate rate;
  std::vector<PlanStep> steps;  // empty when nothing is newer

  uint64_t Bytes() const;
  double Seconds() const;
};

// The steps the check calls for: the newer database, then the newer firmware, each preceded by
// the backup the unit's store takes before every write (the whole flash and the EEPROM) unless
// `backup` is false. Nothing when neither is newer.
UpdatePlan MakeUpdatePlan(const TPathvaneSivrek& device, const UpdateCheck& check,
                          bool backup = true);

class UpdateWriter;

struct UpdateOutcome {
  enum class Result {
    kDone,       // every step ran and was verified
    kCancelled,  // stopped before step `stopped_at` (nothing of it written) or inside it
    kFailed,     // step `stopped_at` failed; the steps before it are done
  };
  // What went wrong in a failed step.
  enum class Why {
    kNone,
    kBackup,            // the backup could not be taken or verified (`store_problem`)
    kPositions,         // the unit's personal positions could not be read; nothing written
    kDownload,          // the database could not be had again; nothing written
    kInstall,           // the installation failed (`error`: the library's ErrorString)
    kReadBack,          // the database read back differs from the image (`error`: where)
    kVersionUnchanged,  // after the firmware step the unit reports an older version
  };
  Result result = Result::kDone;
  Why why = Why::kNone;
  std::size_t stopped_at = 0;  // the step that did not finish (kCancelled, kFailed)
  bool inside_step = false;    // kCancelled: the step had begun to write the unit
  std::string error;           // the library's ErrorString or the step's own detail
  int32_t error_code = 0;      // the device object's Error
  // kBackup: why the store refused the backup.
  std::optional<StoreProblem> store_problem;
  // The database went in without personal positions: the unit's position memory did not fit it.
  bool position_memory_unfit = false;
};

// Called on the device-work thread as the run goes.
struct UpdateObserver {
  std::function<void(std::size_t step)> step_started;
  std::function<void(std::size_t step, bool ok)> step_ended;
};

// Runs the plan on the device-work thread, step by step, each verified, every write through
// `writer`; stops at the first failure and, on Cancelled, before the next step (inside a step
// where the library stops). A backup step and the write after it are one RunUnitWrite: the
// observer hears the write step begin once the backup is kept.
UpdateOutcome RunUpdatePlan(TPathvaneSivrek& device, const UpdateCheck& check,
                            const UpdatePlan& plan, UpdateWriter& writer,
                            const UpdateObserver& observer = {});

// tripbook-unit's words: "backup", "database", "firmware".
std::string EnglishStepName(PlanStep::Kind kind);
// tripbook-unit's line for an update that did not finish.
std::string EnglishOutcomeText(const UpdatePlan& plan, const UpdateOutcome& outcome);

}  // namespace host
