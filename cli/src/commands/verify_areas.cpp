// verify-areas: whether the data areas installed in the Sivrek unit are those that a database
// line of the catalogue made for the unit requires.
#include <string>

#include "command.h"
#include "errors.h"
#include "server_lists.h"
#include "session.h"

namespace cli {
namespace {

class VerifyAreasCommand : public Command {
 public:
  std::string Name() const override { return "verify-areas"; }
  std::string Summary() const override {
    return "check the unit's installed flash areas against the catalogue";
  }
  void Setup(CLI::App& command) override {
    command.add_flag("--relaxed", relaxed_,
                     "accept installed areas that the catalogue line does not list");
  }
  void Run(Session& session) override {
    // The servers come first: if connecting throws, the unit is not opened at all.
    session.ConnectServers();
    session.OpenUnit(false);
    TPathvaneSivrek& d = session.Device();
    // A local copy lets the lambda capture the flag without capturing this.
    const bool relaxed = relaxed_;
    // Cleared so that the text stored as "message" below can only come from this check and not
    // from an earlier operation on the device.
    d.ErrorString.clear();
    const bool ok = session.Run([&d, relaxed] { return d.VerifyInstalledMemoryAreas(relaxed); });
    nlohmann::ordered_json& r = session.Result();
    r["ok"] = ok;
    r["message"] = ok ? "" : d.ErrorString;
    // Stored before a failure is reported, so the lines also appear in the result of a failed
    // check.
    r["lines"] = session.Memo().lines;
    if (!ok) {
      session.Fail(WithRefusal(
          "the installed areas fit no database line of the catalogue made for this unit"));
    }
    // A Pathvane unit for which the check succeeds gets its own text, since nothing was compared;
    // "ok" is still true in the result.
    session.Print(d.IsPathvane ? "Pathvane units have no flash areas to check"
                               : "the installed areas fit the catalogue");
  }

 private:
  bool relaxed_ = false;
};

const bool verify_areas_registered = RegisterCommand<VerifyAreasCommand>();

}  // namespace
}  // namespace cli
