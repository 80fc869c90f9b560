// The Pathvane unit's flash address pointer (command E) and write block size (command H).
#include "device/pathvane_sivrek.h"

bool TPathvaneSivrek::SetPathvaneAddress(uint32_t Address) {
  AddPathvaneCommand('E');
  AddPathvane24(Address);
  // Only this exchange decides: a failure left in Error by an earlier operation must not make
  // every later transfer fail.
  if (SendPathvaneCommand() && GetPathvaneAnswer(1) == 1) return true;
  Error = -4;
  ErrorString = "Kan ej sätta adressen";
  return false;
}

bool TPathvaneSivrek::SetPathvaneBlockSize(uint16_t BlockSize) {
  AddPathvaneCommand('H');
  AddPathvane16(BlockSize);
  if (SendPathvaneCommand() && GetPathvaneAnswer(1) == 1) return true;
  Error = -4;
  ErrorString = "Kan ej sätta flashminnets blockstorlek";
  return false;
}
