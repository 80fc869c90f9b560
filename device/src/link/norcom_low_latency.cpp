// Low latency on the FTDI bridge: the chip hands a partial USB packet to the host only when its
// latency timer runs out (16 ms after power-up). ftdi_sio sets the timer to 1 ms while the
// driver's ASYNC_LOW_LATENCY flag is set, so every short answer arrives up to 15 ms sooner.
#include <linux/serial.h>
#include <sys/ioctl.h>

#include "device/link/norcom.h"
#include "device/link/serial_driver.h"

static_assert(kSerialLowLatencyFlag == static_cast<int>(ASYNC_LOW_LATENCY));

namespace {

const SerialDriverSettings* installed_settings = nullptr;

}  // namespace

std::optional<int> KernelSerialDriverSettings::Flags(int fd) const {
  serial_struct settings{};
  if (ioctl(fd, TIOCGSERIAL, &settings) != 0) return std::nullopt;
  return settings.flags;
}

bool KernelSerialDriverSettings::SetFlags(int fd, int flags) const {
  serial_struct settings{};
  if (ioctl(fd, TIOCGSERIAL, &settings) != 0) return false;
  settings.flags = flags;
  return ioctl(fd, TIOCSSERIAL, &settings) == 0;
}

const SerialDriverSettings& CurrentSerialDriverSettings() {
  static const KernelSerialDriverSettings kernel_settings;
  return installed_settings != nullptr ? *installed_settings : kernel_settings;
}

void SetSerialDriverSettings(const SerialDriverSettings* settings) {
  installed_settings = settings;
}

void TNorcom::RequestLowLatency() {
  FLowLatencySet = false;
  if (!ftdi || handle < 0) return;
  const SerialDriverSettings& driver = CurrentSerialDriverSettings();
  // A driver that keeps no such flags, or refuses, leaves the timer as it is: harmless.
  const std::optional<int> flags = driver.Flags(handle);
  if (!flags || (*flags & kSerialLowLatencyFlag) != 0) return;
  FLowLatencySet = driver.SetFlags(handle, *flags | kSerialLowLatencyFlag);
}

void TNorcom::RestoreLatency() {
  if (!FLowLatencySet) return;
  FLowLatencySet = false;
  if (handle < 0) return;
  const SerialDriverSettings& driver = CurrentSerialDriverSettings();
  // Only the flag this port set is taken back; whatever else changed meanwhile stays.
  if (const std::optional<int> flags = driver.Flags(handle)) {
    driver.SetFlags(handle, *flags & ~kSerialLowLatencyFlag);
  }
}
