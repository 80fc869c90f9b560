// How an update reaches the unit: each installation step through RunUnitWrite, so that it is
// preceded by a verified backup in the unit's store (unless declined) and leaves its line in the
// unit's history, as every other write of both hosts does.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "device/pathvane_sivrek.h"
#include "host/unit_write.h"
#include "host/update_check.h"
#include "host/update_plan.h"

namespace host {

class UpdateWriter {
 public:
  struct Options {
    std::string data_dir;  // the units' stores (--data-dir); empty: the default
    std::string program;   // "tripbook-unit 1.4.0": the history's program and version
    bool backup = true;    // false: declined (--no-backup, the box cleared); the history says so
    // Called on the device-work thread once a backup is kept and verified (the host's line).
    std::function<void(const std::string& backup_id)> backup_taken;
  };
  explicit UpdateWriter(Options options) : options_(std::move(options)) {}

  bool Backs() const { return options_.backup; }
  const std::string& Program() const { return options_.program; }
  // Runs installation step `step` of an update made from `check`: its backup (then
  // `backup_kept`), `write`, its history line and, for a database, the store's record of it.
  // Device-work thread.
  UnitWriteResult Write(TPathvaneSivrek& device, const UpdateCheck& check, const PlanStep& step,
                        const std::function<void()>& backup_kept,
                        const std::function<bool()>& write);
  // Every step's result so far, in order.
  const std::vector<UnitWriteResult>& Results() const { return results_; }

 private:
  Options options_;
  std::vector<UnitWriteResult> results_;
};

// What RunUnitWrite asks for an update's step.
UnitWriteRequest UpdateStepRequest(const TPathvaneSivrek& device, const UpdateCheck& check,
                                   const PlanStep& step);

}  // namespace host
