// database-info: downloads database N and shows how many of its speed cameras lie in each
// country.
#include <string>

#include "command.h"
#include "errors.h"
#include "server_lists.h"
#include "session.h"

namespace cli {
namespace {

class DatabaseInfoCommand : public Command {
 public:
  std::string Name() const override { return "database-info"; }
  std::string Summary() const override {
    return "speed cameras per country in database N of the databases list";
  }
  void Setup(CLI::App& command) override {
    command.add_option("N", index_, "entry number shown by databases")->required();
  }
  void Run(Session& session) override {
    const int32_t index = ParseListIndex(index_);
    session.ConnectServers();
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    DownloadDatabaseListOrFail(session, false);
    CheckListIndex(index, d.NumDB, "databases");
    DownloadDatabaseOrFail(session, index);
    // The listing is this command's output; the download's progress lines stay on stderr.
    const std::size_t first = session.Memo().lines.size();
    session.Memo().SendToStdout(!session.Json());
    const bool ok = session.Run([&d, index] { return d.DatabaseInfo(index); });
    session.Memo().SendToStdout(false);
    nlohmann::ordered_json& r = session.Result();
    r["ok"] = ok;
    r["message"] = ok ? "" : d.ErrorString;
    const std::vector<std::string>& memo = session.Memo().lines;
    r["lines"] =
        std::vector<std::string>(memo.begin() + static_cast<std::ptrdiff_t>(first), memo.end());
    if (!ok) session.Fail("the database holds a position outside the valid range");
  }

 private:
  std::string index_;
};

const bool database_info_registered = RegisterCommand<DatabaseInfoCommand>();

}  // namespace
}  // namespace cli
