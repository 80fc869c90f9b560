// What the window is started with: where to find the unit and the maker's servers, or an
// offline unit's images, as tripbook-unit takes them. Without them it searches the USB bus and
// uses the servers of the build.
#pragma once

#include <string>

#include "host/connection_options.h"
#include "host/offline_images.h"

namespace unit_window {

struct WindowOptions {
  host::ConnectionOptions connection;
  host::OfflineUnitOptions offline;  // a unit described by its images instead of connected
  std::string data_dir;              // --data-dir: the units' stores; empty: the default
  // How often the bus is looked at.
  int watch_interval_ms = 1000;
  // Översikt looks for updates as soon as a unit is connected. The program turns it on; a host
  // that wires the servers after connecting (as the page tests do) leaves it off.
  bool check_updates_on_connect = false;
};

}  // namespace unit_window
