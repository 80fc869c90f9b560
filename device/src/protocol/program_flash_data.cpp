// The Sivrek program-flash data record BL (serial number, dates, version bytes) and its
// 64-byte blocks.
#include <cstring>

#include "device/pathvane_sivrek.h"

namespace {

// Loads the record whole in one answer that ends with a status byte, and stores it one numbered
// 64-byte block per command.
constexpr uint32_t kRecordSize = sizeof(BL);
constexpr uint16_t kBlockSize = 64;

}  // namespace

bool TPathvaneSivrek::LoadSivrekProgramFlashData() {
  AddSivrekCommand('i');
  if (!SendCommand()) return false;
  if (ReceiveData(kRecordSize + 1) != kRecordSize + 1) return false;
  if (!GetSivrekAckNack(true, false, false, InBuffer[kRecordSize])) return false;
  // Copied only once the status byte is ACK, so a failed load leaves Sivrek300 as it was.
  std::memcpy(RecordBytes(Sivrek300).data(), InBuffer.data(), kRecordSize);
  return true;
}

bool TPathvaneSivrek::StoreSivrekProgramFlashData(const uint8_t* buffer, uint8_t block) {
  if (buffer == nullptr) return false;
  AddSivrekCommand('j');
  AddSivrekChar(block);
  // buffer must hold at least 64 bytes.
  AddSivrekData(buffer, kBlockSize);
  if (!SendCommand()) return false;
  return GetSivrekAckNack(true, false, true, 0);
}
