#include "host/usb_ports.h"

#include <filesystem>
#include <system_error>

namespace host {

namespace {

std::string Canonical(const std::string& path) {
  std::error_code error;
  std::filesystem::path canonical = std::filesystem::canonical(path, error);
  return error ? path : canonical.string();
}

}  // namespace

std::vector<UsbSerialDevice> ListAcceptedPorts() {
  return UdevUsbSerialSearch().ListAll();
}

std::optional<UsbSerialDevice> FindAcceptedPort(const std::string& path) {
  const std::string wanted = Canonical(path);
  for (const UsbSerialDevice& port : ListAcceptedPorts()) {
    if (port.path == path || Canonical(port.path) == wanted) return port;
  }
  return std::nullopt;
}

}  // namespace host
