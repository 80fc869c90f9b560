// databases: the databases the maker's web server offers for the unit; with --download every
// one is downloaded, checked and trimmed (a Pathvane database always is).
#include <string>

#include "command.h"
#include "errors.h"
#include "server_lists.h"
#include "session.h"

namespace cli {
namespace {

// Fetches the list of databases into the device object, turns it into JSON entries once, and uses
// those entries both for the result and for the printed lines, so the two cannot disagree. The
// servers and the unit must be open before the list is requested.
class DatabasesCommand : public Command {
 public:
  std::string Name() const override { return "databases"; }
  std::string Summary() const override { return "list the databases offered for the unit"; }
  void Setup(CLI::App& command) override {
    command.add_flag("--download", download_, "also download and check every database");
  }
  void Run(Session& session) override {
    session.ConnectServers();
    session.OpenUnit(false);
    DownloadDatabaseListOrFail(session, download_);
    const nlohmann::ordered_json list = DatabaseEntries(session.Device());
    nlohmann::ordered_json& r = session.Result();
    r["ok"] = true;
    r["databases"] = list;
    r["lines"] = session.Memo().lines;
    for (const auto& entry : list) {
      std::string line = std::to_string(entry["index"].get<int>()) + "  " +
                         entry["description"].get<std::string>() + "  (" +
                         entry["filename"].get<std::string>() + ")";
      // The date and size are read only for entries marked as downloaded. That mark is tested per
      // entry and not taken from --download, because some databases are downloaded even without
      // the flag.
      if (entry["downloaded"].get<bool>()) {
        line += "  dated " + entry["file_date"].get<std::string>() + ", " +
                std::to_string(entry["top_address"].get<uint32_t>()) + " bytes";
      }
      session.Print(line);
    }
    // An empty list is a successful outcome: ok stays true and only this line tells the user.
    if (list.empty()) session.Print("no database is offered for this unit");
  }

 private:
  bool download_ = false;
};

const bool databases_registered = RegisterCommand<DatabasesCommand>();

}  // namespace
}  // namespace cli
