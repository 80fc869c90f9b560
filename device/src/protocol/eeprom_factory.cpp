// Factory values of the six areas of the Sivrek EEPROM image. Only the in-memory image changes;
// the caller saves it with SaveSivrekEE, which recomputes the check bytes.
#include <algorithm>
#include <array>
#include <bit>

#include "device/pathvane_sivrek.h"
#include "platform/clock.h"

namespace {

// Both ends are inclusive, so 0 and 31 clear 32 bytes. Nothing checks the range: last must stay
// below 256.
void Zero(std::span<uint8_t, 256> image, size_t first, size_t last) {
  std::fill(image.begin() + static_cast<std::ptrdiff_t>(first),
            image.begin() + static_cast<std::ptrdiff_t>(last) + 1, uint8_t{0});
}

}  // namespace

// Passes SaveStuff as false, so resetting area 2 also clears the build kind. Once that image is
// saved, the next Connect finds no known letter there and labels firmware 1.1 or later alpha.
void TPathvaneSivrek::SivrekEEFactorySetting(bool area1, bool area2, bool area3, bool area4,
                                             bool area5, bool area6) {
  SivrekEEFactorySetting(area1, area2, area3, area4, area5, area6, false);
}

void TPathvaneSivrek::SivrekEEFactorySetting(bool area1, bool area2, bool area3, bool area4,
                                             bool area5, bool area6, bool SaveStuff) {
  // The span views SivrekEE itself, so each area has to be cleared before its fields are set, or
  // the clear would erase them.
  const std::span<uint8_t, 256> image = SivrekEE._byte();
  if (area1) {
    Zero(image, 0, 31);
    SivrekEE.lat = std::bit_cast<float>(uint32_t{0x4265AD61});
    SivrekEE.lon = std::bit_cast<float>(uint32_t{0x413946DC});
    SivrekEE.SpeedType = 4;
    platform::DateParts date;
    platform::TimeParts time;
    platform::DecodeDateTime(platform::CurrentClock().Now(), date, time);
    // The year is kept in one byte as an offset from 2000: 2031 is stored as 31.
    SivrekEE.Year = static_cast<uint8_t>(date.year - 2000);
    SivrekEE.Month = static_cast<uint8_t>(date.month);
    SivrekEE.Day = static_cast<uint8_t>(date.day);
    SivrekEE.Hour = static_cast<uint8_t>(time.hour);
    SivrekEE.Minute = static_cast<uint8_t>(time.minute);
    SivrekEE.Second = static_cast<uint8_t>(time.second);
  }
  if (area2) {
    // Database format version, database date and build kind and number (offsets 79-85).
    std::array<uint8_t, 7> kept{};
    // Must run before the clear below, which covers these seven bytes too.
    std::copy_n(image.begin() + 79, kept.size(), kept.begin());
    Zero(image, 32, 95);
    SivrekEE.DisplayMode = 1;
    SivrekEE.flags.SetTwoBitField(1);
    for (size_t i = 0; i < 10; ++i) image[39 + 2 * i] = 6;
    SivrekEE.flags2.SetBit(3, true);
    SivrekEE.flags2.SetBit(4, true);
    SivrekEE.CamSeconds = 17;
    SivrekEE.NewIsaSpeedDisplayDelay = 46;
    SivrekEE.IsaOverSpeedToggleDelay = 12;
    SivrekEE.ShowNormalToggleDelay = 69;
    SivrekEE.YellowBeepDelay = 183;
    SivrekEE.RedBeepDelay = 69;
    SivrekEE.SpeedCamSound = 7;
    SivrekEE.SpeedCamSpeedSound = 1;
    SivrekEE.NewSpeedLower = 4;
    SivrekEE.NewSpeedFaster = 3;
    SivrekEE.YellowSound = 8;
    SivrekEE.RedSound = 8;
    SivrekEE.AddTunnel = 10;
    SivrekEE.AddStart = 30;
    SivrekEE.LogStopTime = 10;
    SivrekEE.TriggerVolt = 20;
    SivrekEE.SecondsTriggerTripbook = 30;
    SivrekEE.flags8.SetBit(2, true);
    if (SaveStuff) std::copy(kept.begin(), kept.end(), image.begin() + 79);
  }
  // Areas 3 to 6 have no factory values other than zero. A unit with a 128-byte EEPROM is sent
  // only the first 128 bytes by SaveSivrekEE, so for it areas 4 to 6 change in memory alone.
  if (area3) Zero(image, 96, 127);
  if (area4) Zero(image, 128, 159);
  if (area5) Zero(image, 160, 223);
  if (area6) Zero(image, 224, 255);
}
