// Writing a byte range to a unit's flash memory one page per command, with the unit's error
// flags, check values and an optional read-back verification.
#include <algorithm>
#include <cstring>
#include <vector>

#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"
#include "device/protocol/check_byte.h"
#include "protocol/protocol_text.h"

namespace {

// Bit numbers in SivrekErrorFlags. The two flash bits can make ProgramSivrekFlash repeat a chunk;
// the two GPS bits are counted and then ignored.
constexpr int kFlashTimeoutBit = 0;
constexpr int kFlashWriteErrorBit = 1;
constexpr int kGpsFramingBit = 2;
constexpr int kGpsOverrunBit = 3;
// A chunk is given up when the unit has failed it more than this many times.
constexpr int kMaxRetries = 10;

std::string AddressText(uint32_t address) {
  return protocol_text::Hex(address, 6);
}

// Length of the first chunk: up to the next page boundary when at least a page remains.
uint32_t FirstChunk(uint32_t address, uint32_t total, uint32_t page) {
  // With 4224-byte pages, address 4000 and 10000 bytes to write, the first chunk is 4224 - 4000 =
  // 224 bytes and the next one starts on a page boundary. The page size must not be zero here,
  // which ProgramFlash ensures.
  return total >= page ? page - address % page : total;
}

}  // namespace

// Negative addresses and lengths count as zero, and buffer may be null only when there is nothing
// to write. A cancelled write also returns false.
bool TPathvaneSivrek::ProgramFlash(int32_t Address, int32_t BytesToProgram, const uint8_t* buffer,
                                   bool Verify) {
  const uint32_t address = static_cast<uint32_t>(std::max(Address, 0));
  const uint32_t total = static_cast<uint32_t>(std::max(BytesToProgram, 0));
  SetProgress(0, total);
  if (total > 0 && buffer == nullptr) return false;
  if (!IsSivrek && !IsPathvane) return true;  // nothing to write to, nothing to read back
  if (total > 0 && pagesize == 0) {
    Error = kErrorPageSizeUnknown;
    ErrorString = kPageSizeUnknownText;
    return false;
  }
  if (total > 0) {
    const bool written = IsSivrek ? ProgramSivrekFlash(address, total, buffer)
                                  : ProgramPathvaneFlash(address, total, buffer);
    if (!written) return false;
  }
  if (!Verify) return true;

  // Reading back starts the progress count again from zero, so a verified write runs through it
  // twice.
  std::vector<uint8_t> read_back(total);
  if (!ReadFlash(address, total, read_back.data())) {
    ErrorString = "Kan inte läsa för verifiering";
    return false;
  }
  // Finds the first differing byte: index 5 in a write to 0x1000 is reported as 0x1005. Error is
  // not set here, only ErrorString.
  const auto difference = std::mismatch(read_back.begin(), read_back.end(), buffer);
  if (difference.first != read_back.end()) {
    const auto index = static_cast<uint32_t>(difference.first - read_back.begin());
    ErrorString = "Verifieringsfel på adress " + AddressText(address + index) + "h.";
    return false;
  }
  return true;
}

// Sends each chunk with command d and, where IsFlashChecksum is set, compares the unit's check
// value from command s before moving on. The count of failed tries starts afresh for each chunk
// but is shared by all kinds of failure within it.
bool TPathvaneSivrek::ProgramSivrekFlash(uint32_t Address, uint32_t BytesToProgram,
                                         const uint8_t* buffer) {
  uint32_t offset = 0;
  uint32_t addr = Address;
  uint32_t remaining = BytesToProgram;
  uint32_t chunk = FirstChunk(Address, BytesToProgram, pagesize);
  while (remaining > 0) {
    if (Cancelled) return false;
    for (int tries = 0;;) {
      AddSivrekCommand('d');
      AddSivrek24int(addr);
      AddSivrek24int(chunk);
      AddSivrekData(buffer + offset, static_cast<uint16_t>(chunk));
      if (!SendCommand()) return false;
      SetProgress(offset, BytesToProgram);

      if (!GetSivrekAckNack(true, false, true, 0)) {
        // Only Error -8 leads to a look at the flags; any other failure ends the write.
        if (Error != -8) return false;
        if (SivrekErrorFlags.GetBit(kGpsOverrunBit) || SivrekErrorFlags.GetBit(kGpsFramingBit)) {
          ++GPSUARTErrors;
        }
        // With the GPS bits cleared, flags of 12 become 0 and the chunk counts as accepted, while
        // 5 becomes 1 and is still handled as a flash timeout.
        SivrekErrorFlags.SetBit(kGpsFramingBit, false);
        SivrekErrorFlags.SetBit(kGpsOverrunBit, false);
        if (SivrekErrorFlags.flags == 0) {
          Error = 0;
        } else if (SivrekErrorFlags.GetBit(kFlashTimeoutBit)) {
          // Ten failures are retried and the eleventh gives up. Error is reset only after this
          // test, so it is still -8 on return.
          if (++tries > kMaxRetries) {
            ErrorString = "Programmeringsfel: Inget svar från flashminnet på adress " +
                          AddressText(addr) + "h.";
            return false;
          }
          Error = 0;
          SivrekErrorFlags.flags = 0;
          if (Cancelled) return false;
          continue;
        } else if (SivrekErrorFlags.GetBit(kFlashWriteErrorBit)) {
          // When check values are available the code goes on to command s, which decides whether
          // the page is good. A mismatch there raises tries a second time in the same pass.
          if (++tries > kMaxRetries) {
            ErrorString =
                "Programmeringsfel: Verifieringsfel på adress " + AddressText(addr) + "h.";
            return false;
          }
          Error = 0;
          SivrekErrorFlags.flags = 0;
          // Without check values nothing else would notice a bad page: write it again.
          if (!IsFlashChecksum) {
            if (Cancelled) return false;
            continue;
          }
        } else {
          return false;
        }
      }
      if (!IsFlashChecksum) break;

      AddSivrekCommand('s');
      AddSivrek24int(addr);
      AddSivrek24int(chunk);
      if (!SendCommand()) return false;
      // The answer holds the unit's check value, then the status byte. A mismatch goes round the
      // loop and writes the chunk again.
      const uint8_t expected = CheckByte(buffer + offset, chunk);
      if (ReceiveData(2) != 2) return false;
      if (!SivrekAckIgnoreGPSUART(InBuffer[1])) return false;
      if (InBuffer[0] == expected) break;
      if (++tries > kMaxRetries) {
        ErrorString = "Checksummafel på adress " + AddressText(addr) + "h.";
        return false;
      }
      if (Cancelled) return false;
    }
    offset += chunk;
    addr += chunk;
    SetProgress(offset, BytesToProgram);
    remaining -= chunk;
    chunk = std::min<uint32_t>(pagesize, remaining);
  }
  return true;
}

// Unlike the Sivrek path, nothing is retried: a missing or nonzero answer ends the write.
bool TPathvaneSivrek::ProgramPathvaneFlash(uint32_t Address, uint32_t BytesToProgram,
                                           const uint8_t* buffer) {
  const bool behind_ftdi = Norcom()->ftdi;
  uint32_t offset = 0;
  uint32_t addr = Address;
  uint32_t remaining = BytesToProgram;
  uint32_t chunk = FirstChunk(Address, BytesToProgram, pagesize);
  // No chunk has this length, so the first pass sets the block size when the unit is not behind
  // the bridge.
  uint32_t last_block = UINT32_MAX;
  std::vector<uint8_t> last_page;
  while (remaining > 0) {
    if (Cancelled) return false;
    // Command H is sent only when the length changes: chunks of 264, 264 and 72 bytes need it
    // twice.
    if (chunk != last_block && !behind_ftdi) {
      if (!SetPathvaneBlockSize(static_cast<uint16_t>(chunk))) return false;
    }
    last_block = chunk;
    const uint8_t* data = buffer + offset;
    if (chunk > remaining) {
      // The units behind the FTDI bridge take whole pages only. The caller's bytes end inside
      // this page, so the rest of the page is filled with what the unit holds there now.
      last_page.assign(chunk, 0);
      std::memcpy(last_page.data(), data, remaining);
      // With 100 bytes left of a 264-byte page, this reads the 164 bytes from addr + 100. Progress
      // reporting is off so that the write's own count is not reset.
      if (!ReadPathvaneFlash(addr + remaining, chunk - remaining, last_page.data() + remaining,
                             false)) {
        return false;
      }
      data = last_page.data();
    }
    AddPathvaneCommand('G');
    AddPathvane24(addr);
    AddPathvaneData(data, static_cast<uint16_t>(chunk));
    if (!SendPathvaneCommand()) return false;
    offset += std::min(chunk, remaining);
    SetProgress(offset, BytesToProgram);

    if (GetPathvaneAnswer(1) != 1) {
      Error = -4;
      ErrorString = "Inget svar vid programmering av adress " + AddressText(addr);
      return false;
    }
    if (InBuffer[0] != 0) {
      Error = -8;
      ErrorString = "Programmeringsfel, adress " + AddressText(addr);
      return false;
    }
    addr += chunk;
    // The smaller value keeps the unsigned count from wrapping when a filled page is longer than
    // what remained: 100 - 264 would give a huge number and the loop would go on.
    remaining -= std::min(chunk, remaining);
    chunk = pagesize;
    if (!behind_ftdi && remaining < chunk) chunk = remaining;
  }
  return true;
}
