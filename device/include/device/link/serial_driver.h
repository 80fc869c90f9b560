// The serial driver's own settings (TIOCGSERIAL/TIOCSSERIAL), reached through an installable
// interface like the USB search, so that a test can see what the port asks of the driver.
#pragma once

#include <optional>

class SerialDriverSettings {
 public:
  virtual ~SerialDriverSettings() = default;
  // The driver's ASYNC_* flags for the terminal `fd`; nothing when the driver keeps none
  // (a pseudo-terminal) or refuses.
  virtual std::optional<int> Flags(int fd) const = 0;
  // Sets them; false when the driver refuses.
  virtual bool SetFlags(int fd, int flags) const = 0;
};

// The kernel's requests on the descriptor itself.
class KernelSerialDriverSettings : public SerialDriverSettings {
 public:
  std::optional<int> Flags(int fd) const override;
  bool SetFlags(int fd, int flags) const override;
};

// The settings interface TNorcom uses.
const SerialDriverSettings& CurrentSerialDriverSettings();
// Installs `settings` (nullptr restores the kernel's). Not thread-safe: install before the work
// that uses the port. The caller keeps `settings` alive while installed.
void SetSerialDriverSettings(const SerialDriverSettings* settings);

// ASYNC_LOW_LATENCY: on the FTDI bridge, ftdi_sio sets the chip's latency timer to 1 ms.
inline constexpr int kSerialLowLatencyFlag = 1 << 13;
