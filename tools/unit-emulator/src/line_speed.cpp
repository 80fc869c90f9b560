// Kernel termios only: a terminal ioctl on a pty master acts on its slave.
#include "line_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tools::unit_emulator {

std::optional<LineSettings> ReadSlaveLineSettings(int master_fd) {
  termios2 settings{};
  if (master_fd < 0 || ioctl(master_fd, TCGETS2, &settings) != 0) return std::nullopt;
  // The kernel keeps c_ospeed in step with the speed code, so it holds the rate either way.
  return LineSettings{settings.c_ospeed, (settings.c_cflag & CBAUD) == BOTHER};
}

}  // namespace tools::unit_emulator
