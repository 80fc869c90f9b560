// updates: whether the maker's web server offers a newer database or firmware than the unit
// holds. Exit status 0 up to date, 10 something newer, 1 a catalogue could not be checked.
#include <string>

#include "command.h"
#include "errors.h"
#include "host/update_check.h"
#include "session.h"
#include "update_report.h"

namespace cli {
namespace {

class UpdatesCommand : public Command {
 public:
  std::string Name() const override { return "updates"; }
  std::string Summary() const override {
    return "say whether a newer database or firmware is offered for the unit (exit status 10 "
           "when one is)";
  }
  void Setup(CLI::App&) override {}
  void Run(Session& session) override {
    const host::UpdateCheck check = CheckUnit(session);
    nlohmann::ordered_json& r = session.Result();
    r["ok"] = check.problems.empty();
    r.update(CheckJson(session.Device(), check));
    PrintCheck(session, check);
    if (!check.problems.empty()) {
      // What was checked is shown; the first problem ends the command, the others (another
      // text than the first's) are said before it.
      for (std::size_t i = 1; i < check.problems.size(); ++i) {
        if (check.problems[i].text == check.problems.front().text) continue;
        std::fprintf(stderr, "tripbook-unit updates: %s\n",
                     host::EnglishCheckProblemText(check.problems[i]).c_str());
      }
      throw CommandFailure(host::EnglishCheckProblemText(check.problems.front()));
    }
    status_ = check.Newer() ? kExitNewer : kExitOk;
  }
  int ExitStatus() const override { return status_; }

 private:
  int status_ = kExitOk;
};

const bool updates_registered = RegisterCommand<UpdatesCommand>();

}  // namespace
}  // namespace cli
