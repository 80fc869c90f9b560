// Reading the personal positions from the connected unit, as both hosts do. Reading them from a
// Pathvane unit whose configuration block does not fit it rewrites the block (an empty position
// memory) and, on the older models, probes the memory size: that read is a write, so it goes
// through RunUnitWrite as every write does, behind a verified backup and with its history line.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "device/pathvane_sivrek.h"
#include "host/unit_write.h"

namespace host {

// How a host makes its writes.
struct UnitWriteSettings {
  std::string data_dir;  // the units' stores (--data-dir); empty: the default
  std::string program;   // "tripbook-unit 1.4.0": the history's program and version
  bool backup = true;    // false: declined (--no-backup); the history says so
  // Called on the device-work thread once the backup is kept and verified (the host's line).
  std::function<void(const std::string& backup_id)> backup_taken;
};

struct UnitPositionsRead {
  enum class Result {
    kRead,     // PersonalCamList, NumPC, NumBadPC and NumCam are the unit's
    kReset,    // the block did not fit: rewritten, memory emptied, after `reset`'s backup
    kRefused,  // the block did not fit and no backup could be made: nothing was written
    kFailed,   // the read (or the reset) failed: Error and ErrorString say why, when they can
  };
  Result result = Result::kFailed;
  // The reset's write (backup_id, problem), whenever one was asked for: with kReset, kRefused,
  // and kFailed when the reset itself failed.
  std::optional<UnitWriteResult> reset;
};

// Whether the connected unit's position memory would be reset by reading it (a Pathvane whose
// configuration block does not fit it); nullopt when the block cannot be read.
std::optional<bool> PositionMemoryNeedsReset(TPathvaneSivrek& device);

// The reset's request: the flash pages of the configuration block and, on models 0 and 1, of
// the memory size probe.
UnitWriteRequest PositionsResetRequest(const TPathvaneSivrek& device);

// GetPersonalCams(0), through RunUnitWrite when it resets the position memory. Device-work
// thread.
UnitPositionsRead ReadUnitPositions(TPathvaneSivrek& device, const UnitWriteSettings& settings);

}  // namespace host
