// history: every write this computer made to the connected unit, oldest first.
#include <cstdio>
#include <string>

#include "command.h"
#include "errors.h"
#include "host/unit_store.h"
#include "session.h"

namespace cli {
namespace {

std::string Text(const nlohmann::ordered_json& entry, const char* name) {
  const auto found = entry.find(name);
  if (found == entry.end() || found->is_null()) return {};
  return found->is_string() ? found->get<std::string>() : found->dump();
}

std::string Firmware(const nlohmann::ordered_json& entry, const char* when) {
  const auto state = entry.find(when);
  return state != entry.end() && state->is_object() ? Text(*state, "firmware") : std::string();
}

class HistoryCommand : public Command {
 public:
  std::string Name() const override { return "history"; }
  std::string Summary() const override {
    return "show every write made to the unit from this computer, with its backup";
  }
  void Setup(CLI::App&) override {}
  void Run(Session& session) override {
    session.OpenUnit(false);
    const host::UnitIdentity unit = session.IdentifyUnit();
    const host::History history = host::ReadHistory(session.Options().data_dir, unit.key);
    for (int line : history.skipped_lines) {
      std::fprintf(stderr, "tripbook-unit history: line %d of the history is damaged; skipped\n",
                   line);
    }
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const nlohmann::ordered_json& entry : history.entries) {
      list.push_back(entry);
      std::string line = Text(entry, "time") + "  " + Text(entry, "operation");
      const std::string detail = Text(entry, "detail");
      if (!detail.empty()) line += " (" + detail + ")";
      line += "  " + Text(entry, "result");
      if (Text(entry, "result") == "refused") {
        line += ": " + Text(entry, "refusal");
      } else {
        const std::string before = Firmware(entry, "before");
        const std::string after = Firmware(entry, "after");
        line += "  firmware " + before + (after != before ? " -> " + after : "");
        const std::string backup = Text(entry, "backup");
        line += backup.empty() ? "  no backup (declined)" : "  backup " + backup;
        const std::string error = Text(entry, "ErrorString");
        if (!error.empty()) line += "  " + error;
      }
      session.Print(line);
    }
    if (history.entries.empty()) session.Print("no writes recorded for unit " + unit.key);
    session.Result() = list;
  }
};

const bool history_registered = RegisterCommand<HistoryCommand>();

}  // namespace
}  // namespace cli
