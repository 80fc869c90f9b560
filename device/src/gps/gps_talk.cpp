// Entering and leaving GPS talk, where the unit passes its serial link through to its GPS
// receiver, and resetting the receiver.
#include <cmath>

#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"
#include "platform/timing.h"

namespace {

constexpr double kSivrekClock = 12000000.0;
constexpr double kPic32Clock = 6000000.0;
constexpr uint32_t kCommandModeBaud = 9600;
constexpr uint32_t kReturnStepBaud = 300;
constexpr uint32_t kReturnStepMs = 300;
// A receiver that never pauses would keep the clearing loop going for ever.
constexpr int64_t kClearingLimitMs = 1000;

}  // namespace

bool TPathvaneSivrek::EnableGPS(bool ClearBuffer) {
  if (!IsGPSTalkCapable) return false;
  if (IsSivrek) {
    AddSivrekCommand('k');
    if (!SendCommand() || ReceiveData(2) != 2) return false;
    GetSivrekAckNack(true, true, true, 0);
    const uint32_t divisor = InBuffer[0] | (uint32_t{InBuffer[1]} << 8);
    const double base = IsPic32 ? kPic32Clock : kSivrekClock;
    const auto rate = static_cast<uint32_t>(std::lround(base / (divisor + 1.0)));
    const uint32_t baud = GoodBaud(rate);
    // No standard speed fits: stay in command mode rather than set the port to 0 baud.
    if (baud == 0) return false;
    GPSbaud = static_cast<int32_t>(baud);
    AddSivrekCommand('b');
    if (!SendCommand()) return false;
    SetBaud(GPSbaud);
    WaitMs(100);
    if (ClearBuffer) {
      const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
      while (CharsInReceiveBuffer() > 0 && !Cancelled && stopwatch.ElapsedMs() < kClearingLimitMs) {
        ClearReceiveBuffer();
      }
    }
    return true;
  }
  if (IsPathvane) {
    GPSbaud = kCommandModeBaud;
    AddPathvaneCommand('D');
    if (!SendPathvaneCommand()) return false;
    WaitMs(100);
    SetBaud(kCommandModeBaud);
    WaitMs(100);
    ClearReceiveBuffer();
    return true;
  }
  return false;
}

bool TPathvaneSivrek::DisableGPS() {
  if (!IsGPSTalkCapable) return false;
  if (IsSivrek) {
    SetBaud(kReturnStepBaud);
    WaitMs(kReturnStepMs);
    SetBaud(kCommandModeBaud);
    AddSivrekCommand('a');
    SendCommand();
    if (ClearRxBuffer(1)) {
      ClearSivrekNack();
      return true;
    }
  }
  if (!IsPathvane) return false;
  SetBaud(kCommandModeBaud);
  WaitMs(100);
  SetBaud(kReturnStepBaud);
  WaitMs(kReturnStepMs);
  SetBaud(kCommandModeBaud);
  AddPathvaneCommand('A');
  if (!SendPathvaneCommand()) return false;
  return GetPathvaneAnswer(1) == 1 && (InBuffer[0] & 0xFB) == 0;
}

bool TPathvaneSivrek::ResetGPS() {
  if (IsPathvane) return false;
  TNorcom& port = *Norcom();
  if (!port.DTR(false)) return false;
  WaitMs(100);
  return port.DTR(true);
}
