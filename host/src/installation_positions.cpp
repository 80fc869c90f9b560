#include "host/installation_positions.h"

namespace host {

PositionsBeforeInstall ReadPositionsBeforeInstall(TPathvaneSivrek& unit, bool keep) {
  if (!keep || !unit.IsCam) return PositionsBeforeInstall::kNotKept;
  unit.Error = 0;
  unit.ErrorString.clear();
  if (unit.GetPersonalCams(0)) return PositionsBeforeInstall::kRead;
  if (unit.Cancelled) return PositionsBeforeInstall::kUnreadable;
  // The library refuses an unfit Pathvane position memory without an error of its own; a read
  // that failed on the link leaves one.
  if (unit.IsPathvane && unit.Error == 0 && unit.ErrorString.empty()) {
    return PositionsBeforeInstall::kUnfitMemory;
  }
  return PositionsBeforeInstall::kUnreadable;
}

}  // namespace host
