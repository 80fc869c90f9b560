// Reading a unit's personal positions into PersonalCamList, from the unit or from flash and
// EEPROM images: the steps both families share. The family parts are in
// personal_positions_sivrek.cpp and personal_positions_pathvane.cpp.
#include "device/pathvane_sivrek.h"
#include "memory/flash_texts.h"

bool TPathvaneSivrek::GetPersonalCams(uint8_t source, std::span<const uint8_t> flash,
                                      std::span<const uint8_t> eeprom) {
  NumCam = 0;
  PersonalCamListUsed = false;
  PersonalCamList.clear();
  NumPC = 0;
  NumBadPC = 0;

  bool result = true;
  if (IsSivrek) {
    result = GetSivrekPersonalCams(source, flash, eeprom);
  } else if (IsPathvane) {
    result = GetPathvanePersonalCams(source, flash);
  }
  // Only the entries that passed stay; a failure leaves nothing behind.
  if (!result) NumPC = 0;
  PersonalCamList.resize(static_cast<std::size_t>(NumPC));
  PersonalCamList.shrink_to_fit();
  PersonalCamListUsed = NumPC > 0;
  return result;
}

bool TPathvaneSivrek::TakeFlashBytes(uint8_t source, std::span<const uint8_t> flash,
                                     uint32_t address, uint32_t length,
                                     std::vector<uint8_t>& bytes) {
  if (source != 0 && uint64_t{address} + length > flash.size()) {
    return FailFlashMap(flash_texts::kOutsideFlash);
  }
  bytes.assign(length, 0);
  if (source != 0) {
    std::copy_n(flash.begin() + address, length, bytes.begin());
    return true;
  }
  return ReadFlash(address, length, bytes.data());
}
