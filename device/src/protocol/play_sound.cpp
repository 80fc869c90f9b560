// Asking a Sivrek unit to play one of its sounds (command m).
#include "device/pathvane_sivrek.h"

bool TPathvaneSivrek::PlaySound(uint8_t sound) {
  if (!IsSivrek) return false;
  AddSivrekCommand('m');
  AddSivrekChar(sound);
  if (!SendCommand()) return false;
  return GetSivrekAckNack(true, false, true, 0);
}
