// journal-delete: empties the unit's journal (its counters; the points stay in the flash).
#include "command.h"
#include "errors.h"
#include "session.h"

namespace cli {
namespace {

class JournalDeleteCommand : public Command {
 public:
  std::string Name() const override { return "journal-delete"; }
  std::string Summary() const override {
    return "empty the unit's journal (journal --all still finds the points)";
  }
  void Setup(CLI::App&) override {}
  void Run(Session& session) override {
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    if (!d.IsTripbook) throw CommandFailure("this unit keeps no journal");
    if (!session.RunWrite(host::JournalDeleteRequest(d), [&d] { return d.DeleteTripbookData(); })) {
      session.Fail("the journal could not be emptied");
    }
    session.Result()["ok"] = true;
    session.Print("journal emptied");
  }
};

const bool journal_delete_registered = RegisterCommand<JournalDeleteCommand>();

}  // namespace
}  // namespace cli
