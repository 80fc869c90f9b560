#include "usb_ports.h"

#include <libudev.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <string_view>

#include "device/norcom_search.h"

namespace cli {

namespace {

struct UdevDeleter {
  void operator()(udev* u) const { udev_unref(u); }
  void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
  void operator()(udev_device* d) const { udev_device_unref(d); }
};
template <typename T>
using UdevPtr = std::unique_ptr<T, UdevDeleter>;

uint16_t HexId(const char* text) {
  if (text == nullptr) return 0;
  const std::string_view view(text);
  uint16_t value = 0;
  const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value, 16);
  return error == std::errc() && end != view.data() ? value : 0;
}

std::string Canonical(const std::string& path) {
  std::error_code error;
  // The error_code overload does not throw; a path that cannot be resolved is compared as given.
  std::filesystem::path canonical = std::filesystem::canonical(path, error);
  return error ? path : canonical.string();
}

}  // namespace

std::vector<UsbPort> ListAcceptedPorts() {
  std::vector<UsbPort> ports;
  UdevPtr<udev> context(udev_new());
  if (!context) return ports;
  UdevPtr<udev_enumerate> enumeration(udev_enumerate_new(context.get()));
  if (!enumeration || udev_enumerate_add_match_subsystem(enumeration.get(), "tty") < 0 ||
      udev_enumerate_scan_devices(enumeration.get()) < 0) {
    return ports;
  }
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumeration.get())) {
    UdevPtr<udev_device> tty(
        udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
    if (!tty) continue;
    const char* node = udev_device_get_devnode(tty.get());
    if (node == nullptr) continue;
    // Owned by the tty device.
    udev_device* usb =
        udev_device_get_parent_with_subsystem_devtype(tty.get(), "usb", "usb_device");
    if (usb == nullptr) continue;
    UsbPort port{node, HexId(udev_device_get_sysattr_value(usb, "idVendor")),
                 HexId(udev_device_get_sysattr_value(usb, "idProduct")), false};
    const std::optional<bool> ftdi = AcceptedBridgeIsFtdi(port.vendor, port.product);
    if (!ftdi) continue;
    port.ftdi = *ftdi;
    ports.push_back(port);
  }
  std::sort(ports.begin(), ports.end(),
            [](const UsbPort& a, const UsbPort& b) { return a.path < b.path; });
  return ports;
}

std::optional<UsbPort> FindAcceptedPort(const std::string& path) {
  const std::string wanted = Canonical(path);
  for (const UsbPort& port : ListAcceptedPorts()) {
    if (port.path == path || Canonical(port.path) == wanted) return port;
  }
  return std::nullopt;
}

}  // namespace cli
