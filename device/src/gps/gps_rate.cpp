// Measuring and changing the GPS receiver's update rate and line speed (MediaTek PMTK commands).
#include <algorithm>
#include <cstdint>
#include <string>

#include "device/gps/gps_sentences.h"
#include "device/pathvane_sivrek.h"
#include "platform/timing.h"

namespace {

constexpr int32_t kPathvaneUpdateRate = 1000;
constexpr int32_t kSentenceWaitMs = 3000;
constexpr uint32_t kCommandPauseMs = 250;
constexpr int32_t kLongestUpdateRate = 2000;

// Every how many fixes the receiver sends its position sentences, so that it sends them about
// ten times a second at most.
int32_t OutputDivider(int32_t new_rate) {
  if (new_rate <= 100) return 10;
  if (new_rate <= 200) return 5;
  if (new_rate <= 500) return 2;
  return 1;
}

}  // namespace

bool TPathvaneSivrek::GetGpsUpdateRate(bool JumpToGpsMode) {
  if (IsPathvane) {
    GpsUpdateRate = kPathvaneUpdateRate;
    return true;
  }
  if (JumpToGpsMode && !EnableGPS(true)) return false;
  const auto give_up = [&] {
    if (JumpToGpsMode) DisableGPS();
    return false;
  };
  ClearReceiveBuffer();
  std::string sentence;
  if (!ReceiveGPS("$GPGGA", sentence, kSentenceWaitMs, true)) return give_up();
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  if (!ReceiveGPS("$GPGGA", sentence, kSentenceWaitMs, true)) return give_up();
  GpsUpdateRate = gps_sentences::RoundedUpdateRate(static_cast<int32_t>(stopwatch.ElapsedMs()));
  if (JumpToGpsMode) DisableGPS();
  return true;
}

bool TPathvaneSivrek::ChangeBaudAndRate(int32_t new_baud, int32_t new_rate, bool JumpToGpsMode) {
  if (GPSbaud == new_baud && GpsUpdateRate == new_rate) return true;
  if (IsPathvane) return false;
  // A speed of 0 would hang the line up, and no interval is shorter than a millisecond.
  if (new_baud <= 0 || new_rate <= 0) return false;
  if (JumpToGpsMode && !EnableGPS(true)) return false;
  const auto give_up = [&] {
    if (JumpToGpsMode) DisableGPS();
    return false;
  };
  const auto switch_port = [&](int64_t interval_ms) {
    const auto wait_ms = static_cast<int32_t>(std::min<int64_t>(2 * interval_ms, INT32_MAX));
    SendGPS("$PMTK251," + std::to_string(new_baud));
    WaitMs(kCommandPauseMs);
    SetBaud(new_baud);
    ClearReceiveBuffer();
    std::string sentence;
    return ReceiveGPS("$GPGGA", sentence, wait_ms, true);
  };
  const auto change_rate = [&] {
    if (new_rate == GpsUpdateRate) return;
    SendGPS("$PMTK220," + std::to_string(new_rate));
    WaitMs(kCommandPauseMs);
  };

  const std::string divider = std::to_string(OutputDivider(new_rate));
  SendGPS("$PMTK314,0,1,1,1," + divider + "," + divider + ",0,0,0,0,0,0,0,0");
  WaitMs(kCommandPauseMs);
  if (new_baud < GPSbaud) {
    change_rate();
    if (!switch_port(new_rate)) return give_up();
  } else {
    // With the interval never measured, allow for the longest standard one.
    const int32_t interval = GpsUpdateRate > 0 ? GpsUpdateRate : kLongestUpdateRate;
    if (new_baud > GPSbaud && !switch_port(interval)) return give_up();
    change_rate();
  }
  if (JumpToGpsMode && !DisableGPS()) return false;
  GpsUpdateRate = new_rate;
  GPSbaud = new_baud;
  return true;
}
