// ports: the accepted USB serial bridges on the bus.
#include <algorithm>

#include "command.h"
#include "errors.h"
#include "host/port_access.h"
#include "host/usb_ports.h"
#include "parsing.h"
#include "session.h"

namespace cli {
namespace {

class PortsCommand : public Command {
 public:
  std::string Name() const override { return "ports"; }
  std::string Summary() const override {
    return "list the accepted USB serial bridges: path, vendor:product, FTDI, banned, and "
           "whether this user may open each";
  }
  void Setup(CLI::App&) override {}
  void Run(Session& session) override {
    const std::vector<std::string>& banned_list = session.Device().BannedList;
    nlohmann::ordered_json ports = nlohmann::ordered_json::array();
    for (const UsbSerialDevice& port : host::ListAcceptedPorts()) {
      const bool banned =
          std::find(banned_list.begin(), banned_list.end(), port.path) != banned_list.end();
      const std::string id = Hex(port.vendor_id, 4) + ":" + Hex(port.product_id, 4);
      // Only stat and access(2): listing must not open a port and disturb a unit behind it.
      const host::PortAccessCheck access = host::CheckPortAccess(port.path, false);
      ports.push_back({{"path", port.path},
                       {"id", id},
                       {"ftdi", port.ftdi},
                       {"banned", banned},
                       {"access", host::AccessCode(access)}});
      session.Print(port.path + "  " + id + (port.ftdi ? "  FTDI" : "") +
                    (banned ? "  banned" : "") + "  " + host::AccessSummary(access));
    }
    if (ports.empty()) session.Print("no accepted USB serial bridge found");
    session.Result()["ports"] = ports;
  }
};

const bool ports_registered = RegisterCommand<PortsCommand>();

}  // namespace
}  // namespace cli
