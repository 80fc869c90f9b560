// Judging the status byte that ends every Sivrek answer: ACK, NAK (then the unit's error-flag
// byte is fetched with "*c") or anything else.
#include <array>

#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"
#include "protocol/protocol_text.h"

namespace {

// Turns a status byte into success or failure; the codes left in Error are -4 for no answer, -6
// for a failed write, -7 for an unexpected byte and -8 for a NAK whose flags were read.
// SivrekAckIgnoreGPSUART builds on GetSivrekAckNack and forgives the flags of the GPS serial port.
// ClearSivrekNack judges on its own and accepts a NAK once its flags have been fetched. They share
// the port's RX_Buffer, which the flag query overwrites.
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;
constexpr int kGpsFramingBit = 2;
constexpr int kGpsOverrunBit = 3;

// Text of each error-flag bit, bit 0 first; each ends with one space.
constexpr std::array<const char*, 8> kFlagTexts = {
    "Flashminnet svarar ej i tid ",
    "Skrivfel raporterat från flashminnet ",
    "Framing Error rapporterat av serieporten till GPS ",
    "Overrun Error rapporterat av serieporten till GPS ",
    "Ingen kontakt med eeprom ",
    "Ingen kontakt med flashminne ",
    "Fel vid programmering av programminnet ",
    "Flashminnet saknar giltig databas ",
};

std::string UnexpectedCharText(uint8_t ch) {
  return "Oväntat tecken i buffern, hex: " + protocol_text::Hex(ch, 2);
}

// kSent also means that both answer bytes have arrived.
enum class FlagQuery { kSent, kWriteFailed, kNoAnswer };

// Clears the input, sends "*c" straight from the port's transmit buffer (no drain) and reads
// the two-byte answer into the start of RX_Buffer.
FlagQuery QueryErrorFlags(TNorcom& port) {
  // Leftover input would otherwise be taken for the two-byte answer.
  port.ClearBuffers();
  if (port.TX_Buffer.size() < 2) return FlagQuery::kWriteFailed;
  port.TX_Buffer[0] = '*';
  port.TX_Buffer[1] = 'c';
  if (!port.Write(2)) return FlagQuery::kWriteFailed;
  if (port.Read(2) < 2) return FlagQuery::kNoAnswer;
  return FlagQuery::kSent;
}

}  // namespace

// ch is for callers that have already read the status byte along with their data; with GetFromPort
// it is ignored and one byte is read from the port.
bool TPathvaneSivrek::GetSivrekAckNack(bool GetErrorStatus, bool ClearErrors, bool GetFromPort,
                                       uint8_t ch) {
  TNorcom& port = *Norcom();
  uint8_t status = ch;
  if (GetFromPort) {
    if (port.Read(1) == 0) {
      ErrorString = "Inget svar från enhet";
      Error = -4;
      return false;
    }
    status = port.RX_Buffer[0];
  }
  if (status == kAck) return true;
  if (status != kNak) {
    Error = -7;
    ErrorChar = status;
    ErrorString = UnexpectedCharText(status);
    return false;
  }
  if (GetErrorStatus) {
    switch (QueryErrorFlags(port)) {
      case FlagQuery::kWriteFailed:
        ErrorString = "Kunde ej sända till enhet";
        Error = -6;
        break;
      case FlagQuery::kNoAnswer:
        ErrorString = "Inget svar från enhet";
        Error = -4;
        break;
      case FlagQuery::kSent: {
        SivrekErrorFlags.flags = port.RX_Buffer[0];
        const uint8_t end = port.RX_Buffer[1];
        ErrorString.clear();
        for (int bit = 0; bit < 8; ++bit) {
          if (SivrekErrorFlags.GetBit(bit)) ErrorString += kFlagTexts[static_cast<size_t>(bit)];
        }
        Error = -8;
        // Flags that are not followed by ACK do not count: -7 replaces -8, so neither ClearErrors
        // nor SivrekAckIgnoreGPSUART turns this into success.
        if (end != kAck) {
          ErrorChar = end;
          ErrorString = UnexpectedCharText(end);
          Error = -7;
        }
        break;
      }
    }
  }
  if (ClearErrors && Error == -8) {
    Error = 0;
    ErrorString.clear();
    return true;
  }
  return false;
}

// Counts at most one GPS error per answer, even with both bits set. A NAK then succeeds only if no
// other flag remains: an overrun together with a missing eeprom still fails, with Error at -8.
bool TPathvaneSivrek::SivrekAckIgnoreGPSUART(uint8_t ch) {
  const bool result = GetSivrekAckNack(true, false, false, ch);
  if (result || Error != -8) return result;
  if (SivrekErrorFlags.GetBit(kGpsOverrunBit) || SivrekErrorFlags.GetBit(kGpsFramingBit)) {
    ++GPSUARTErrors;
  }
  SivrekErrorFlags.SetBit(kGpsFramingBit, false);
  SivrekErrorFlags.SetBit(kGpsOverrunBit, false);
  if (SivrekErrorFlags.flags != 0) return false;
  Error = 0;
  ErrorString.clear();
  return true;
}

// The fetched flags are dropped: SivrekErrorFlags and ErrorString are not written, only Error and,
// for an unexpected byte, ErrorChar.
bool TPathvaneSivrek::ClearSivrekNack() {
  TNorcom& port = *Norcom();
  if (port.Read(1) == 0) {
    Error = -4;
    return false;
  }
  const uint8_t status = port.RX_Buffer[0];
  if (status == kAck) return true;
  if (status != kNak) {
    Error = -7;
    ErrorChar = status;
    return false;
  }
  switch (QueryErrorFlags(port)) {
    case FlagQuery::kWriteFailed:
      Error = -6;
      return false;
    case FlagQuery::kNoAnswer:
      Error = -4;
      return false;
    case FlagQuery::kSent:
      break;
  }
  const uint8_t end = port.RX_Buffer[1];
  if (end == kAck) return true;
  ErrorChar = end;
  Error = -7;
  return false;
}
