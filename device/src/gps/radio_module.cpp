// Radio-module talk on Sivrek units with WiFi: the unit passes its serial link through to the
// module, which the host drives with AT commands.
#include <cmath>

#include "device/gps/gps_sentences.h"
#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"
#include "platform/timing.h"

namespace {

constexpr double kRadioClock = 12000000.0;
constexpr uint32_t kCommandModeBaud = 9600;
constexpr uint32_t kReturnStepBaud = 300;
constexpr uint32_t kReturnStepMs = 300;
constexpr int64_t kWaitSliceMs = 25;

}  // namespace

bool TPathvaneSivrek::EnableWifi() {
  if (!IsSivrek || !IsWIFI || !IsPic32) return false;
  AddSivrekCommand('q');
  if (!SendCommand() || ReceiveData(2) != 2) return false;
  GetSivrekAckNack(true, true, true, 0);
  const uint32_t divisor = InBuffer[0] | (uint32_t{InBuffer[1]} << 8);
  const uint32_t baud = GoodBaud(static_cast<uint32_t>(std::lround(kRadioClock / (divisor + 1.0))));
  // No standard speed fits: stay in command mode rather than set the port to 0 baud.
  if (baud == 0) return false;
  WIFIbaud = static_cast<int32_t>(baud);
  AddSivrekCommand('b');
  if (!SendCommand()) return false;
  SetBaud(WIFIbaud);
  WaitMs(50);
  SendATcommand("AT", false);
  WaitMs(100);
  ClearReceiveBuffer();
  return true;
}

bool TPathvaneSivrek::DisableWIFI() {
  if (!IsSivrek || !IsWIFI) return false;
  SetBaud(kReturnStepBaud);
  WaitMs(kReturnStepMs);
  // The module's speed is unknown when radio talk was entered by an earlier program run.
  SetBaud(WIFIbaud > 0 ? WIFIbaud : static_cast<int32_t>(kCommandModeBaud));
  AddSivrekCommand('a');
  SendCommand();
  if (!ClearRxBuffer(1)) return false;
  ClearSivrekNack();
  return true;
}

bool TPathvaneSivrek::SendATcommand(const std::string& S, bool WaitForOK, uint32_t timeout) {
  ClearReceiveBuffer();
  if (!SendString(S + "\r\n")) return false;
  return WaitForOK ? GetATResponse("OK", timeout) : true;
}

bool TPathvaneSivrek::GetATResponse(const std::string& LookFor, uint32_t timeout) {
  TNorcom& port = *Norcom();
  AT_Result.clear();
  std::string line;
  bool cr = false;
  bool lf = false;
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  while (!Cancelled) {
    const int64_t left = int64_t{timeout} - stopwatch.ElapsedMs();
    if (left <= 0) break;
    if (port.ReadAvailable(1, static_cast<uint32_t>(std::min(left, kWaitSliceMs))) == 0) {
      if (!port.PortOpen) break;
      continue;
    }
    const char byte = static_cast<char>(port.RX_Buffer[0]);
    if (byte == '\r') {
      cr = true;
      lf = false;
    } else if (byte == '\n') {
      lf = true;
    } else {
      cr = lf = false;
      line += byte;
      continue;
    }
    if (!cr || !lf) continue;
    ShowMemo(gps_sentences::Latin1ToUtf8(line));
    if (line.starts_with(LookFor)) {
      AT_Result = line;
      return true;
    }
    line.clear();
  }
  return false;
}
