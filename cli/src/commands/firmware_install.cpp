// firmware-install: downloads the firmware list and installs entry N into the unit, which
// restarts (once or twice) on the way.
#include <string>

#include "command.h"
#include "errors.h"
#include "server_lists.h"
#include "session.h"

namespace cli {
namespace {

class FirmwareInstallCommand : public Command {
 public:
  std::string Name() const override { return "firmware-install"; }
  std::string Summary() const override {
    return "install firmware N of firmware-list; the unit restarts";
  }
  void Setup(CLI::App& command) override {
    command.add_option("N", index_, "entry number shown by firmware-list")->required();
  }
  void Run(Session& session) override {
    const int32_t index = ParseListIndex(index_);
    session.ConnectServers();
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    DownloadFirmwareListOrFail(session);
    CheckListIndex(index, d.NumFW, "firmware-list");
    const host::UnitWriteRequest request = host::FirmwareInstallRequest(d, index);
    const bool ok = session.RunWrite(request, [&d, index] { return d.InstallFirmware(index); });
    nlohmann::ordered_json& r = session.Result();
    r["ok"] = ok;
    r["message"] = ok ? "" : d.ErrorString;
    r["lines"] = session.Memo().lines;
    if (!ok && d.Error == TPathvaneSivrek::kErrorFlashNotRestored) {
      throw CommandFailure(
          std::string("the unit's flash could not be written back: the start of its flash holds "
                      "the firmware image, or part of it, instead of ") +
          (d.IsSivrek ? "its flash index and database, so the unit finds neither its database, "
                        "its personal positions nor its journal"
                      : "its settings and first speed cameras") +
          "; connect the unit and restore the backup taken before the installation");
    }
    if (!ok) session.Fail("the firmware could not be installed");
    session.Print("installed: " + request.detail);
  }

 private:
  std::string index_;
};

const bool firmware_install_registered = RegisterCommand<FirmwareInstallCommand>();

}  // namespace
}  // namespace cli
