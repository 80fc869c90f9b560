/*
 * Holds the table of accepted USB bridges and chooses the search object that looks for a port: an
 * installed one, or else the udev search.
 */
#include "device/link/norcom_search.h"

#include <sys/stat.h>

namespace {

struct AcceptedBridge {
  uint16_t vendor_id;
  uint16_t product_id;
  bool ftdi;
};

constexpr AcceptedBridge kAcceptedBridges[] = {
    {0x04D8, 0xFF16, false},
    {0x0403, 0x6001, true},
};

// Borrowed, not owned: an installed search must stay alive until it is replaced or reset with
// null.
const UsbSerialSearch* installed_search = nullptr;

}  // namespace

std::optional<bool> AcceptedBridgeIsFtdi(uint16_t vendor_id, uint16_t product_id) {
  for (const AcceptedBridge& bridge : kAcceptedBridges) {
    if (bridge.vendor_id == vendor_id && bridge.product_id == product_id) return bridge.ftdi;
  }
  return std::nullopt;
}

std::optional<UsbSerialDevice> FixedUsbSerialSearch::FindFirst() const {
  struct stat info {};
  // A path that does not exist now counts as no device found.
  if (device_.path.empty() || stat(device_.path.c_str(), &info) != 0) return std::nullopt;
  return device_;
}

const UsbSerialSearch& CurrentUsbSerialSearch() {
  static const UdevUsbSerialSearch udev_search;
  return installed_search != nullptr ? *installed_search : udev_search;
}

void SetUsbSerialSearch(const UsbSerialSearch* search) {
  installed_search = search;
}
