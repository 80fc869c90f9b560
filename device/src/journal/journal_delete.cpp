// Emptying the unit's journal: its counters are reset; the points stay in
// the flash (a download with IncludeAll still finds them).
#include "device/pathvane_sivrek.h"

bool TPathvaneSivrek::DeleteTripbookData() {
  if (!IsTripbook) return false;
  // The unit now has no latest entry, as a new identification would find.
  auto emptied = [this] {
    LatestLogg = NoJournalEntry();
    return true;
  };
  if (IsSivrek) {
    if (!LoadSivrekEE(true)) return false;
    SivrekEE.TripbookCount = 0;
    SivrekEE.UploadedLogs = 0;
    if (!SaveSivrekEE()) return false;
    if (!IsPathvane) return emptied();
  }
  if (IsPathvane) {
    if (!LoadPathvaneEE()) return false;
    PathvaneEE.NumLog = 0;
    return SavePathvaneEE() && emptied();
  }
  // A unit of neither family has no journal that could have been emptied.
  return false;
}
