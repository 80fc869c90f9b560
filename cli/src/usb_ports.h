// Every accepted USB serial bridge on the bus (the device library's search gives only the
// first), for the `ports` listing and for telling whether a given path is the FTDI bridge.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

struct UsbPort {
  std::string path;  // device node
  uint16_t vendor = 0;
  uint16_t product = 0;
  bool ftdi = false;
};

// Sorted by path.
std::vector<UsbPort> ListAcceptedPorts();
// The listed port whose device node is `path` (links followed).
std::optional<UsbPort> FindAcceptedPort(const std::string& path);

}  // namespace cli
