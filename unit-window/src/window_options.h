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
};

}  // namespace unit_window
