// What the window is started with: where to find the unit and the maker's servers, and an
// offline unit's images. Empty: search the USB bus and use the servers of the build.
#pragma once

#include <string>

namespace unit_window {

struct WindowOptions {
  std::string port;  // empty: search the USB bus
  bool ftdi = false;
  // How often the bus is looked at while no unit is connected.
  int watch_interval_ms = 1000;
};

}  // namespace unit_window
