// Waits shared by the device operations. Every loop is bounded by a stopwatch and gives up
// early when the host sets Cancelled.
#include <algorithm>

#include "device/link/norcom.h"
#include "device/pathvane_sivrek.h"
#include "platform/timing.h"

namespace {

// Keeps long waits open to cancelling, either by sleeping in slices or by testing Cancelled
// between reads. WaitForChar and CatchMessage take bytes one at a time from the port's RX_Buffer,
// the first looking for a single byte and the second collecting a message of fixed length.
// ClearRxBuffer uses WaitMs to let the input come to rest before it discards bytes.
constexpr int64_t kWaitSliceMs = 25;
constexpr int64_t kWaitForCharLimitMs = 15000;
constexpr uint32_t kSettleFirstWaitMs = 400;
constexpr uint32_t kSettlePollMs = 100;
constexpr int kSettleMaxPolls = 6;

}  // namespace

void TPathvaneSivrek::WaitMs(uint32_t ms) {
  if (ms == 0) return;
  if (ms <= kWaitSliceMs) {
    platform::SleepMs(ms);
    return;
  }
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  for (;;) {
    if (Cancelled) return;
    // The time left is measured afresh, so oversleeping does not add up: 60 ms becomes slices of
    // about 25, 25 and 10.
    const int64_t left = int64_t{ms} - stopwatch.ElapsedMs();
    if (left <= 0) return;
    platform::SleepMs(std::min(left, kWaitSliceMs));
  }
}

bool TPathvaneSivrek::WaitForChar(uint8_t ch) {
  TNorcom& port = *Norcom();
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  while (!Cancelled && stopwatch.ElapsedMs() < kWaitForCharLimitMs) {
    if (port.Read(1) == 0) return false;
    if (port.RX_Buffer[0] == ch) return true;
  }
  return false;
}

bool TPathvaneSivrek::CatchMessage(uint8_t StartChar, uint16_t MessageLength, uint8_t* buffer,
                                   uint32_t TimeOut) {
  if (buffer == nullptr || MessageLength == 0) return false;
  TNorcom& port = *Norcom();
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  uint32_t stored = 0;
  while (!Cancelled) {
    const int64_t left = int64_t{TimeOut} - stopwatch.ElapsedMs();
    if (left <= 0) break;
    // Short slices, so that Cancelled is noticed while the line is quiet.
    const int64_t slice = std::min(left, kWaitSliceMs);
    if (port.ReadAvailable(1, static_cast<uint32_t>(slice)) == 0) {
      // Silence on an open port only uses up the time; a closed port ends the wait.
      if (!port.PortOpen) break;
      continue;
    }
    const uint8_t byte = port.RX_Buffer[0];
    // Only the first byte must be StartChar; later ones are stored whatever their value.
    if (stored == 0 && byte != StartChar) continue;
    buffer[stored++] = byte;
    if (stored == MessageLength) return true;
  }
  return false;
}

// Keeps the newest Save bytes and reads away the older ones: with 10 queued and Save 3, 7 go. The
// queue counts as settled when two counts in a row agree, or after 400 + 5 * 100 ms of waiting.
bool TPathvaneSivrek::ClearRxBuffer(int32_t Save) {
  TNorcom& port = *Norcom();
  port.FlushWriteBuffer();
  WaitMs(kSettleFirstWaitMs);
  uint32_t count = port.RxQue();
  for (int poll = 1; poll < kSettleMaxPolls && !Cancelled; ++poll) {
    WaitMs(kSettlePollMs);
    const uint32_t next = port.RxQue();
    const bool settled = next == count;
    count = next;
    if (settled) break;
  }
  if (Cancelled) return false;
  if (count == 0) {
    Error = -4;
    return false;
  }
  const uint32_t keep = static_cast<uint32_t>(std::max(Save, 0));
  if (count < keep) {
    Error = -5;
    return false;
  }
  for (uint32_t discard = count - keep; discard > 0;) {
    const uint32_t got = port.Read(discard);
    if (got == 0) {
      // The counted bytes did not come: the unit has gone.
      Error = -4;
      return false;
    }
    discard -= std::min(got, discard);
  }
  return true;
}
