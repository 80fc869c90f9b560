#include "host/installation_positions.h"

#include "host/unit_positions.h"

namespace host {

PositionsBeforeInstall ReadPositionsBeforeInstall(TPathvaneSivrek& unit, bool keep) {
  if (!keep || !unit.IsCam) return PositionsBeforeInstall::kNotKept;
  unit.Error = 0;
  unit.ErrorString.clear();
  // Reading an unfit Pathvane position memory would reset it outside the installation's
  // backup; the installation writes over it anyway.
  const std::optional<bool> needs_reset = PositionMemoryNeedsReset(unit);
  if (!needs_reset) return PositionsBeforeInstall::kUnreadable;
  if (*needs_reset) return PositionsBeforeInstall::kUnfitMemory;
  if (unit.GetPersonalCams(0)) return PositionsBeforeInstall::kRead;
  if (unit.Cancelled) return PositionsBeforeInstall::kUnreadable;
  // The library refuses a position memory of an unknown type without an error of its own; a
  // read that failed on the link leaves one.
  if (unit.IsPathvane && unit.Error == 0 && unit.ErrorString.empty()) {
    return PositionsBeforeInstall::kUnfitMemory;
  }
  return PositionsBeforeInstall::kUnreadable;
}

}  // namespace host
