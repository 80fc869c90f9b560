// Snapping a measured line speed to a standard rate.
#include <array>

#include "device/pathvane_sivrek.h"

namespace {

// Tried in this order; the first one near enough wins.
constexpr std::array<uint32_t, 13> kStandardRates{300,   1200,  2400,  4800,  9600,   14400, 19200,
                                                  28800, 38400, 57600, 74880, 115200, 230400};

}  // namespace

bool TPathvaneSivrek::NearBaud(uint32_t Test, uint32_t Baud) {
  const double test = Test;
  const double baud = Baud;
  return test >= 0.95 * baud && test <= 1.05 * baud;
}

uint32_t TPathvaneSivrek::GoodBaud(uint32_t baud) {
  for (const uint32_t rate : kStandardRates) {
    if (NearBaud(baud, rate)) return rate;
  }
  return 0;
}
