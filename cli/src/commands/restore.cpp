// restore: writes a backup of the connected unit back and verifies it.
#include <string>

#include "command.h"
#include "errors.h"
#include "host/store_problem.h"
#include "host/unit_write.h"
#include "session.h"

namespace cli {
namespace {

class RestoreCommand : public Command {
 public:
  std::string Name() const override { return "restore"; }
  std::string Summary() const override {
    return "write backup ID (see backups) back into the unit and verify it";
  }
  void Setup(CLI::App& command) override {
    command.add_option("ID", id_, "the backup's id as backups lists it")->required();
  }
  void Run(Session& session) override {
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    host::UnitWriteResult outcome;
    const std::string data_dir = session.Options().data_dir;
    const bool backup_first = !session.Options().no_backup;
    const std::string id = id_;
    session.Run([&outcome, &d, &data_dir, &id, backup_first] {
      outcome = host::RestoreBackup(data_dir, d, id, backup_first, "tripbook-unit " TBF_VERSION);
      return outcome.written;
    });
    if (outcome.refused) throw CommandFailure(host::EnglishStoreText(*outcome.problem));
    nlohmann::ordered_json& r = session.Result();
    r["ok"] = outcome.written;
    r["message"] = outcome.written ? "" : outcome.ErrorString;
    r["restored"] = id;
    r["backup"] = outcome.backup_id.empty() ? nlohmann::ordered_json(nullptr)
                                            : nlohmann::ordered_json(outcome.backup_id);
    if (!outcome.backup_id.empty()) {
      session.Print("backup " + outcome.backup_id + " of what the unit held before kept");
    }
    if (!outcome.written) {
      throw CommandFailure(outcome.ErrorString.empty() ? "the backup could not be written back"
                                                       : outcome.ErrorString);
    }
    session.Print("restored backup " + id + ", verified");
  }

 private:
  std::string id_;
};

const bool restore_registered = RegisterCommand<RestoreCommand>();

}  // namespace
}  // namespace cli
