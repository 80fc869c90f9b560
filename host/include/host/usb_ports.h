// The accepted USB serial bridges on the bus, as the device library's search sees them, for the
// `ports` listing and for telling whether a given path is the FTDI bridge.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "device/link/norcom_search.h"

namespace host {

// In the search's order.
std::vector<UsbSerialDevice> ListAcceptedPorts();
// The listed port whose device node is `path` (links followed).
std::optional<UsbSerialDevice> FindAcceptedPort(const std::string& path);

}  // namespace host
