// Reading the host's line settings through the master side, apart from <termios.h>, whose
// definitions clash with the kernel's termios2.
#pragma once

#include <optional>

#include "unit_emulator/unit_link.h"

namespace tools::unit_emulator {

// The settings of the slave side of the pseudo-terminal whose master is `master_fd`.
std::optional<LineSettings> ReadSlaveLineSettings(int master_fd);

}  // namespace tools::unit_emulator
