// Which program holds a serial port, as far as /proc tells: for the line that says a port is
// busy, so that the user knows what to close.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace host {

struct PortHolder {
  pid_t pid = 0;
  std::string program;  // the name it was started by; empty when /proc does not say
};

// The process holding a lock on the node at `path` (/proc/locks, readable by every user) or on
// the unit's claim file (device/link/port_claim.h), else the one other process with the device
// open (/proc/PID/fd, readable for one's own processes and by root). Nothing when none tells, or
// several processes have it open.
std::optional<PortHolder> FindPortHolder(const std::string& path);

}  // namespace host
