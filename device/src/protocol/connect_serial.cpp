// The unit's serial number: Sivrek units keep it in their program-flash data record, Pathvane
// units send it in their identification record.
#include "device/pathvane_sivrek.h"

uint64_t TPathvaneSivrek::GetSerial() {
  if (IsSivrek && LoadSivrekProgramFlashData()) return Sivrek300.h;
  if (IsPathvane) return Pathvane_Type.CheckNum;
  return 1;
}
