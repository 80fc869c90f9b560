// firmware-check: asks the maker's service whether the Sivrek unit's firmware is acceptable.
#include <string>

#include "command.h"
#include "errors.h"
#include "server_lists.h"
#include "session.h"

namespace cli {
namespace {

// Puts one question to the service about the connected unit and turns the numeric answer into a
// message or a failure. The servers are connected and the unit opened first, as the check needs
// both.
class FirmwareCheckCommand : public Command {
 public:
  std::string Name() const override { return "firmware-check"; }
  std::string Summary() const override {
    return "ask the maker's service whether the Sivrek unit's firmware is acceptable";
  }
  void Setup(CLI::App&) override {}
  void Run(Session& session) override {
    session.ConnectServers();
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    int32_t result = 0;
    // The number leaves the lambda through the captured reference, so the return value of Run is
    // not needed here.
    session.Run([&d, &result] {
      result = d.CheckSivrekFirmwareVersion();
      return result >= 0;
    });
    nlohmann::ordered_json& r = session.Result();
    r["result"] = result;
    // Here ok means that the question was answered. It is true for 0 as well, so acceptability has
    // to be read from result.
    r["ok"] = result >= 0;
    switch (result) {
      case 1:
        session.Print("the firmware is acceptable");
        return;
      case 0:
        session.Print(
            "the firmware is not acceptable: update it (firmware-list, firmware-install)");
        return;
      case -1:
        throw CommandFailure("only Sivrek units are checked");
      case -2:
        throw CommandFailure("no connection to the service");
      // Covers the negative codes without a case of their own.
      default:
        session.Fail(WithRefusal("the service could not be asked"));
    }
  }
};

const bool firmware_check_registered = RegisterCommand<FirmwareCheckCommand>();

}  // namespace
}  // namespace cli
