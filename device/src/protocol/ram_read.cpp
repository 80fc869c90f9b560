// Reading values from the working memory of a Sivrek unit (command o). Values arrive least
// significant byte first; the out argument is only written on success.
#include <bit>
#include <cstring>

#include "device/base/little_endian.h"
#include "device/pathvane_sivrek.h"

// Reads a block of memory in one exchange: command, 24-bit address and 16-bit size go out, then
// the data and a status byte come back. The typed readers fetch their bytes through this method
// and assemble the value only if it succeeded. InBuffer holds the answer until the status has been
// judged, so the caller's buffer is untouched on failure.
bool TPathvaneSivrek::ReadSivrekRamBuffer(uint32_t address, uint8_t* buffer, uint16_t size) {
  if (buffer == nullptr && size > 0) return false;
  AddSivrekCommand('o');
  AddSivrek24int(address);
  AddSivrek16int(size);
  if (!SendCommand()) return false;
  // Widened before adding the status byte, so that a size of 65535 gives 65536 and does not wrap
  // to 0.
  const uint32_t answer = uint32_t{size} + 1;
  if (ReceiveData(answer) != answer) return false;
  if (!GetSivrekAckNack(true, false, false, InBuffer[size])) return false;
  if (size > 0) std::memcpy(buffer, InBuffer.data(), size);
  return true;
}

bool TPathvaneSivrek::ReadSivrekRamByte(uint32_t address, uint8_t& b) {
  uint8_t bytes[1];
  if (!ReadSivrekRamBuffer(address, bytes, sizeof bytes)) return false;
  b = bytes[0];
  return true;
}

bool TPathvaneSivrek::ReadSivrekRamWord(uint32_t address, uint16_t& b) {
  uint8_t bytes[2];
  if (!ReadSivrekRamBuffer(address, bytes, sizeof bytes)) return false;
  b = GetLeU16(bytes);
  return true;
}

// Three bytes fill only the low 24 bits.
bool TPathvaneSivrek::ReadSivrekRamLongShort(uint32_t address, uint32_t& u) {
  uint8_t bytes[3];
  if (!ReadSivrekRamBuffer(address, bytes, sizeof bytes)) return false;
  u = GetLeU24(bytes);
  return true;
}

bool TPathvaneSivrek::ReadSivrekRamLong(uint32_t address, uint32_t& u) {
  uint8_t bytes[4];
  if (!ReadSivrekRamBuffer(address, bytes, sizeof bytes)) return false;
  u = GetLeU32(bytes);
  return true;
}

bool TPathvaneSivrek::ReadSivrekRamFloat(uint32_t address, float& f) {
  uint8_t bytes[4];
  if (!ReadSivrekRamBuffer(address, bytes, sizeof bytes)) return false;
  f = GetLeFloat(bytes);
  return true;
}
