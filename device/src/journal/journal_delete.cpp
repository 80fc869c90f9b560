// Emptying the unit's journal: its counters are reset; the points stay in
// the flash (a download with IncludeAll still finds them).
#include "device/pathvane_sivrek.h"

bool TPathvaneSivrek::DeleteTripbookData() {
  if (!IsTripbook) return false;
  if (IsSivrek) {
    if (!LoadSivrekEE(true)) return false;
    SivrekEE.TripbookCount = 0;
    SivrekEE.UploadedLogs = 0;
    if (!SaveSivrekEE()) return false;
    if (!IsPathvane) return true;
  }
  if (IsPathvane) {
    if (!LoadPathvaneEE()) return false;
    PathvaneEE.NumLog = 0;
    return SavePathvaneEE();
  }
  // A unit of neither family has no journal that could have been emptied.
  return false;
}
