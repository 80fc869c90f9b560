// firmware-list: the firmware the maker's web server offers for the unit (downloaded, so that
// the entries are known to be complete).
#include <string>

#include "command.h"
#include "errors.h"
#include "server_lists.h"
#include "session.h"

namespace cli {
namespace {

class FirmwareListCommand : public Command {
 public:
  std::string Name() const override { return "firmware-list"; }
  std::string Summary() const override {
    return "list (and download) the firmware offered for the unit";
  }
  void Setup(CLI::App&) override {}
  void Run(Session& session) override {
    session.ConnectServers();
    session.OpenUnit(false);
    DownloadFirmwareListOrFail(session);
    const nlohmann::ordered_json list = FirmwareEntries(session.Device());
    session.Result()["ok"] = true;
    session.Result()["firmware"] = list;
    for (const auto& entry : list) {
      session.Print(std::to_string(entry["index"].get<int>()) + "  " +
                    entry["description"].get<std::string>() + "  (" +
                    entry["filename"].get<std::string>() + ")" +
                    (entry["personal"].get<bool>() ? "  made for this unit" : ""));
    }
    if (list.empty()) session.Print("no firmware is offered for this unit");
  }
};

const bool firmware_list_registered = RegisterCommand<FirmwareListCommand>();

}  // namespace
}  // namespace cli
