// database-install: downloads database N and programs it into the unit, optionally keeping
// the unit's personal positions and reserving room for more.
#include <string>

#include "command.h"
#include "errors.h"
#include "host/device_text.h"
#include "host/installation_positions.h"
#include "host/reserved_slots.h"
#include "parsing.h"
#include "server_lists.h"
#include "session.h"

namespace cli {
namespace {

class DatabaseInstallCommand : public Command {
 public:
  std::string Name() const override { return "database-install"; }
  std::string Summary() const override {
    return "install database N of the databases list into the unit";
  }
  void Setup(CLI::App& command) override {
    command.add_option("N", index_, "entry number shown by databases")->required();
    command.add_flag("--keep-positions", keep_positions_,
                     "read the unit's personal positions first and carry them into the database");
    command.add_option("--reserve", reserve_,
                       "empty personal position slots to reserve (Sivrek units with speed "
                       "cameras; default 0)");
  }
  void Run(Session& session) override {
    const int32_t index = ParseListIndex(index_);
    const uint16_t slots = host::ParseReservedSlots(reserve_, "--reserve");
    session.ConnectServers();
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    host::PositionsBeforeInstall positions = host::PositionsBeforeInstall::kNotKept;
    const bool ask = keep_positions_;
    session.Run([&d, &positions, ask] {
      positions = host::ReadPositionsBeforeInstall(d, ask);
      return true;
    });
    if (!host::InstallationGoesOn(positions)) {
      session.Fail("the unit's personal positions could not be read; nothing was installed");
    }
    const bool unfit = positions == host::PositionsBeforeInstall::kUnfitMemory;
    DownloadDatabaseListOrFail(session, false);
    CheckListIndex(index, d.NumDB, "databases");
    DownloadDatabaseOrFail(session, index);
    const bool keep = host::KeepsPositions(positions);
    d.ErrorString.clear();
    const bool ok = session.RunWrite(
        host::DatabaseInstallRequest(d, index),
        [&d, index, keep, slots] { return d.InstallDatabase(index, keep, slots); });
    nlohmann::ordered_json& r = session.Result();
    r["ok"] = ok;
    r["message"] = ok ? "" : d.ErrorString;
    r["positions_kept"] = keep ? d.NumPC : 0;
    r["position_memory_unfit"] = unfit;
    r["lines"] = session.Memo().lines;
    if (!ok) {
      // Refusals are memo lines; the last one says why.
      const std::vector<std::string>& memo = session.Memo().lines;
      session.Fail(memo.empty() ? "the database could not be installed"
                                : host::EnglishDeviceText(memo.back()));
    }
    session.Print("installed: " + d.DatabaseList[static_cast<std::size_t>(index)].Description);
    if (unfit) {
      session.Print(
          "no personal positions were kept: the unit's position memory does not fit "
          "the unit");
    }
  }

 private:
  std::string index_;
  bool keep_positions_ = false;
  std::string reserve_;
};

const bool database_install_registered = RegisterCommand<DatabaseInstallCommand>();

}  // namespace
}  // namespace cli
