/*
 * Stores the refusal's code and text after showing the memo, replacing whatever earlier steps
 * left.
 */
#include "memory/install_refusal.h"

#include "device/pathvane_sivrek.h"
#include "memory/flash_texts.h"

bool RefuseInstall(TPathvaneSivrek& device, const std::string& text) {
  device.ShowFailureMemo(text);
  device.Error = flash_texts::kFlashError;
  device.ErrorString = text;
  return false;
}
