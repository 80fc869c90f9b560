// backups: the backups kept of the connected unit, newest first.
#include <string>

#include "command.h"
#include "errors.h"
#include "host/unit_store.h"
#include "session.h"

namespace cli {
namespace {

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

class BackupsCommand : public Command {
 public:
  std::string Name() const override { return "backups"; }
  std::string Summary() const override {
    return "list the backups kept of the unit (taken before every write)";
  }
  void Setup(CLI::App&) override {}
  void Run(Session& session) override {
    session.OpenUnit(false);
    const host::UnitIdentity unit = session.IdentifyUnit();
    const std::vector<host::BackupSummary> backups =
        host::ListBackups(session.Options().data_dir, unit.key);
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const host::BackupSummary& b : backups) {
      if (!b.readable) {
        list.push_back({{"id", b.id}, {"damaged", true}});
        session.Print(b.id + "  damaged: its manifest is missing or unreadable");
        continue;
      }
      list.push_back({{"id", b.id},
                      {"time", b.time},
                      {"contents", b.contents},
                      {"size", b.size},
                      {"operation", b.operation},
                      {"firmware", b.firmware},
                      {"kept", b.kept},
                      {"damaged", false}});
      session.Print(b.id + "  before " + b.operation + "  " + Joined(b.contents) + "  " +
                    std::to_string(b.size) + " bytes  firmware " + b.firmware +
                    (b.kept ? "  (kept: taken before a firmware change)" : ""));
    }
    if (backups.empty()) session.Print("no backups of unit " + unit.key);
    session.Result() = list;
  }
};

const bool backups_registered = RegisterCommand<BackupsCommand>();

}  // namespace
}  // namespace cli
