// Sending a built command and receiving a fixed-size answer. All bytes pass through the fixed
// buffers of the device object and the port; nothing is allocated per command.
#include <algorithm>
#include <cstring>

#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"
#include "protocol/protocol_text.h"

namespace {

// A CR LF, or its LF alone.
constexpr uint32_t kLateLineEndBytes = 2;

bool IsLineEnd(uint8_t ch) {
  return ch == 0x0D || ch == 0x0A;
}

// Expects a character that IsHex has accepted; any other would fall through to the last line and
// give a meaningless number.
int HexValue(uint8_t ch) {
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return ch - 'A' + 10;
}

}  // namespace

bool TPathvaneSivrek::SendCommand() {
  TNorcom& port = *Norcom();
  if (FCommandOverflow) {
    ErrorString = "Kommandot ryms inte i sändbufferten";
    Error = -6;
    return false;
  }
  const bool fits = UtBufferPtr <= port.TX_Buffer.size();
  if (fits) std::memcpy(port.TX_Buffer.data(), UtBuffer.data(), UtBufferPtr);
  // Leftovers are cleared before the write, because clearing afterwards could throw away the start
  // of the answer.
  port.ClearBuffers();
  if (!fits || !port.Write(UtBufferPtr)) {
    ErrorString = "Kunde ej skriva data till enhet";
    Error = -6;
    return false;
  }
  if (!port.FlushWriteBuffer()) {
    ErrorString = "Kunde ej göra en flush på skrivbuffern";
    Error = -6;
    return false;
  }
  return true;
}

bool TPathvaneSivrek::SendPathvaneCommand() {
  static constexpr uint8_t kLineEnd[2] = {0x0D, 0x0A};
  // The result needs no check: if the line end does not fit, the overflow flag makes SendCommand
  // refuse the command.
  AppendToCommand(kLineEnd, sizeof kLineEnd);
  return SendCommand();
}

uint32_t TPathvaneSivrek::ReceiveData(uint32_t Bytes) {
  TNorcom& port = *Norcom();
  const uint32_t got = port.Read(Bytes);
  if (got == 0 && Bytes != 0) {
    Error = -4;
    ErrorString = "Timeout, ingen inkommande data";
    return 0;
  }
  // A partial answer is reported as 0 and not copied to InBuffer, so callers see either the full
  // count or nothing.
  if (got < Bytes) {
    ErrorString = "Timeout, för få tecken i inkommande buffer, " + protocol_text::Decimal(got) +
                  " av önskade " + protocol_text::Decimal(Bytes);
    Error = -5;
    return 0;
  }
  // Read never hands out more than RX_Buffer_size, which equals the size of InBuffer.
  std::memcpy(InBuffer.data(), port.RX_Buffer.data(), std::min<size_t>(got, InBuffer.size()));
  return Bytes;
}

int32_t TPathvaneSivrek::GetPathvaneAnswer(int32_t Bytes) {
  if (Bytes <= 0) return 0;
  TNorcom& port = *Norcom();
  const uint32_t wanted = static_cast<uint32_t>(Bytes) * 2;
  const uint32_t got = port.Read(wanted);
  const uint8_t* chars = port.RX_Buffer.data();
  uint32_t have = got;
  // The line end that closed the previous answer can reach the host in a later USB packet than
  // its digits (the FTDI bridge hands a partial packet over only when its latency timer runs
  // out), after the next command went out: it is skipped here, never taken as a digit. No digit
  // is a line end, so nothing the unit sends as an answer is dropped, and nothing is waited for.
  uint32_t skipped = 0;
  while (skipped < have && skipped < kLateLineEndBytes && IsLineEnd(chars[skipped])) ++skipped;
  if (skipped > 0) {
    have -= skipped;
    std::memmove(InBuffer.data(), chars + skipped, have);
    chars = InBuffer.data();
    // Only an answer that had all its characters when the line end was taken out is short of
    // them now; one that ran out of time stays short.
    while (got == wanted && have < wanted) {
      const uint32_t more = port.Read(wanted - have);
      if (more == 0) break;
      uint32_t lead = 0;
      while (have == 0 && lead < more && skipped < kLateLineEndBytes &&
             IsLineEnd(port.RX_Buffer[lead])) {
        ++lead;
        ++skipped;
      }
      std::memcpy(InBuffer.data() + have, port.RX_Buffer.data() + lead, more - lead);
      have += more - lead;
    }
  }
  if (have < wanted) return static_cast<int32_t>(have / 2);
  // Decoding in place is safe when the characters sit in InBuffer: byte i is written after
  // characters 2i and 2i+1 were read.
  for (uint32_t i = 0; i < static_cast<uint32_t>(Bytes); ++i) {
    const uint8_t high = chars[2 * i];
    const uint8_t low = chars[2 * i + 1];
    if (!IsHex(high) || !IsHex(low)) {
      Error = -9;
      return -1;
    }
    InBuffer[i] = static_cast<uint8_t>(HexValue(high) * 16 + HexValue(low));
  }
  return Bytes;
}

uint8_t TPathvaneSivrek::ReceiveChar() {
  TNorcom& port = *Norcom();
  port.Read(1);
  // With nothing received this is whatever the buffer held before.
  return port.RX_Buffer.empty() ? 0 : port.RX_Buffer[0];
}

bool TPathvaneSivrek::SendBuffer(const uint8_t* buffer, uint32_t numtosend) {
  TNorcom& port = *Norcom();
  if (buffer == nullptr || numtosend == 0) return false;
  const uint32_t piece_size =
      std::min<uint32_t>(port.TX_Buffer_size, static_cast<uint32_t>(port.TX_Buffer.size()));
  // A piece size of zero would keep the loop below from ever advancing.
  if (piece_size == 0) return false;
  bool result = false;
  // With room for 64 bytes, 150 bytes go out as 64, 64 and 22. A failed write ends the loop, but
  // the pieces before it have already been written, so false does not mean that nothing was sent.
  for (uint32_t sent = 0; sent < numtosend;) {
    const uint32_t piece = std::min(piece_size, numtosend - sent);
    std::memcpy(port.TX_Buffer.data(), buffer + sent, piece);
    result = port.Write(piece);
    if (!result) break;
    sent += piece;
  }
  return result;
}

bool TPathvaneSivrek::IsHex(uint8_t ch) {
  return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}
