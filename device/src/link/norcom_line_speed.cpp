// Only the kernel's termios definitions here: <asm/termbits.h> and <termios.h> cannot meet in
// one translation unit.
#include "link/norcom_line_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool SetArbitraryLineSpeed(int fd, uint32_t rate) {
  termios2 settings{};
  if (ioctl(fd, TCGETS2, &settings) != 0) return false;
  settings.c_cflag &= ~static_cast<tcflag_t>(CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  settings.c_ispeed = rate;
  settings.c_ospeed = rate;
  return ioctl(fd, TCSETS2, &settings) == 0;
}
