// Asking a Sivrek unit what a speed type of its speed data means (command n).
#include <span>

#include "device/memory/position_codes.h"
#include "device/pathvane_sivrek.h"

namespace {

// Twelve data bytes, then the status byte.
constexpr uint32_t kAnswerSize = 13;

}  // namespace

bool TPathvaneSivrek::SpeedTypeToSpeedLimit(uint16_t SpeedType) {
  if (!IsSivrek) return false;
  AddSivrekCommand('n');
  AddSivrek16int(SpeedType);
  if (!SendCommand()) return false;
  if (ReceiveData(kAnswerSize) != kAnswerSize) return false;
  if (!GetSivrekAckNack(true, false, false, InBuffer[kAnswerSize - 1])) return false;
  SivrekSpeedType = SpeedTypeFromAnswer(std::span<const uint8_t, 12>(InBuffer.data(), 12));
  return true;
}
