// Line speeds that the standard terminal calls cannot express, kept apart from <termios.h>
// because the kernel's termios2 definitions clash with it.
#pragma once

#include <cstdint>

// Sets input and output speed of the terminal `fd` to `rate` bits per second through the
// kernel's arbitrary-rate interface (termios2 with BOTHER). True when the driver accepted it.
bool SetArbitraryLineSpeed(int fd, uint32_t rate);
