// Reading a unit's flash memory (or the I2C EEPROM of the older Pathvane units) in the chunks
// each family accepts. Sivrek chunks are checked with command s where the unit supports it.
#include <algorithm>
#include <cstring>

#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"
#include "device/protocol/check_byte.h"

namespace {

constexpr uint32_t kSivrekReadChunk = 2112;
constexpr uint32_t kPathvaneReadBlock = 1024;
// The block is followed by one byte that is not examined.
constexpr int32_t kPathvaneReadAnswer = 1025;
constexpr int kReadCheckAttempts = 11;

}  // namespace

bool TPathvaneSivrek::ReadFlash(uint32_t Address, uint32_t BytesToRead, uint8_t* buffer) {
  if (IsSivrek) return ReadSivrekFlash(Address, BytesToRead, buffer);
  if (IsPathvane) return ReadPathvaneFlash(Address, BytesToRead, buffer, true);
  return true;
}

bool TPathvaneSivrek::ReadSivrekFlash(uint32_t Address, uint32_t BytesToRead, uint8_t* buffer) {
  SetProgress(0, BytesToRead);
  if (BytesToRead > 0 && buffer == nullptr) return false;
  uint32_t chunk = IsPic32 ? pagesize : kSivrekReadChunk;
  // A chunk and its status byte must fit the answer buffer.
  chunk = std::min<uint32_t>(chunk, static_cast<uint32_t>(InBuffer.size()) - 1);
  if (chunk == 0 && BytesToRead > 0) {
    Error = kErrorPageSizeUnknown;
    ErrorString = kPageSizeUnknownText;
    return false;
  }
  uint32_t done = 0;
  uint32_t address = Address;
  while (done < BytesToRead) {
    if (Cancelled) return false;
    const uint32_t length = std::min(chunk, BytesToRead - done);
    for (int tries = 0;;) {
      AddSivrekCommand('e');
      AddSivrek24int(address);
      AddSivrek24int(length);
      if (!SendCommand()) return false;
      if (ReceiveData(length + 1) != length + 1) return false;
      if (!SivrekAckIgnoreGPSUART(InBuffer[length])) return false;
      std::memcpy(buffer + done, InBuffer.data(), length);
      if (!IsFlashChecksum) break;

      AddSivrekCommand('s');
      AddSivrek24int(address);
      AddSivrek24int(length);
      if (!SendCommand()) return false;
      const uint8_t expected = CheckByte(buffer + done, length);
      if (ReceiveData(2) != 2) return false;
      if (!SivrekAckIgnoreGPSUART(InBuffer[1])) return false;
      if (InBuffer[0] == expected) break;
      if (++tries >= kReadCheckAttempts) {
        ErrorString = "Checksummafel vid läsning";
        return false;
      }
      if (Cancelled) return false;
    }
    done += length;
    address += length;
    ++FlashReadChunks;
    SetProgress(done, BytesToRead);
  }
  return true;
}

bool TPathvaneSivrek::ReadPathvaneFlash(uint32_t Address, uint32_t BytesToRead, uint8_t* buffer,
                                        bool report_progress) {
  if (report_progress) SetProgress(0, BytesToRead);
  if (BytesToRead > 0 && buffer == nullptr) return false;
  if (!SetPathvaneAddress(Address)) return false;
  uint32_t done = 0;
  while (done < BytesToRead) {
    if (Cancelled) return false;
    AddPathvaneCommand('F');
    if (!SendPathvaneCommand()) return false;
    if (GetPathvaneAnswer(kPathvaneReadAnswer) != kPathvaneReadAnswer) {
      ErrorString = "Fel vid läsning av Flash";
      return false;
    }
    // The unit advances its address pointer by itself.
    const uint32_t length = std::min(kPathvaneReadBlock, BytesToRead - done);
    std::memcpy(buffer + done, InBuffer.data(), length);
    done += length;
    if (report_progress) SetProgress(done, BytesToRead);
  }
  return true;
}
