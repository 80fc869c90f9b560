// tripbook-unit: runs the device library's operations on a unit (or on image files) from the
// command line, with progress, readable output and JSON output.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "command.h"
#include "errors.h"
#include "host/unit_store.h"
#include "session.h"

namespace {

// The handler only sets a flag, because a signal can arrive in the middle of an allocation or a
// print, where calling such functions again is not allowed.
void OnInterrupt(int) {
  cli::g_interrupted = 1;
  // A second Ctrl-C ends the program at once.
  std::signal(SIGINT, SIG_DFL);
}

void AddGlobalOptions(CLI::App& app, cli::GlobalOptions& options) {
  host::AddPortOptions(app, options.connection);
  app.add_flag("--json", options.json, "print one JSON object on standard output instead of text");
  app.add_option("--main-program", options.main_program,
                 "host program code recorded by database installation (default 4)")
      ->check(CLI::Range(0, 255));
  app.add_flag("--no-progress", options.no_progress, "never draw the progress bar");
  app.add_option("--trace", options.trace_file,
                 "record the session with the unit to FILE (docs/session-trace.md); the trace "
                 "holds what the unit sent, its journal and positions included, and is written "
                 "only when this option is given");
  host::AddDataDirOption(app, options.data_dir,
                         "keep the units' backups and history in DIR (default "
                         "$XDG_DATA_HOME/tripbook-unit, or ~/.local/share/tripbook-unit)");
  app.add_flag("--no-backup", options.no_backup,
               "write to the unit without first keeping a verified backup of what the write "
               "changes (the history says so)");
  host::AddOfflineOptions(app, options.offline);
  host::AddServerOptions(app, options.connection);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Service tool for Sivrek and Pathvane units: identification, EEPROM, flash, GPS "
      "receiver and more, on a connected unit or on image files.",
      "tripbook-unit"};
  app.fallthrough();
  app.require_subcommand(1);
  app.set_version_flag("--version", "tripbook-unit " TBF_VERSION);
  cli::GlobalOptions options;
  AddGlobalOptions(app, options);
  options.arguments.assign(argv, argv + argc);

  std::vector<std::unique_ptr<cli::Command>> commands;
  for (const cli::CommandFactory& factory : cli::CommandFactories()) commands.push_back(factory());
  std::sort(commands.begin(), commands.end(),
            [](const auto& a, const auto& b) { return a->Name() < b->Name(); });
  std::vector<std::pair<CLI::App*, cli::Command*>> subcommands;
  for (const auto& command : commands) {
    const std::string summary = command->Summary() + (command->WorksOffline() ? " (offline)" : "");
    CLI::App* sub = app.add_subcommand(command->Name(), summary);
    command->Setup(*sub);
    subcommands.emplace_back(sub, command.get());
  }

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    const std::vector<std::string> left = app.remaining();
    if (app.get_subcommands().empty() && !left.empty()) {
      std::fprintf(stderr, "tripbook-unit: unknown command \"%s\" (see tripbook-unit --help)\n",
                   left.front().c_str());
      return cli::kExitUsage;
    }
    std::fprintf(stderr, "tripbook-unit: %s (see tripbook-unit --help)\n", e.what());
    return cli::kExitUsage;
  }

  cli::Command* selected = nullptr;
  for (const auto& [sub, command] : subcommands) {
    if (sub->parsed()) selected = command;
  }
  if (selected == nullptr) return cli::kExitUsage;

  std::signal(SIGINT, OnInterrupt);
  cli::Session session(options);
  try {
    selected->Run(session);
    session.Finish();
    return selected->ExitStatus();
  } catch (const cli::UsageError& e) {
    const std::string line = session.FailureLine(e.what());
    std::fprintf(stderr, "tripbook-unit %s: %s\n", selected->Name().c_str(), line.c_str());
    return cli::kExitUsage;
  } catch (const std::exception& e) {
    // CommandFailure, or an error the library let through.
    const std::string line = session.FailureLine(e.what());
    session.Result()["ok"] = false;
    session.Result()["message"] = line;
    session.Finish();
    std::fprintf(stderr, "tripbook-unit %s: %s\n", selected->Name().c_str(), line.c_str());
    return cli::kExitFailed;
  }
}
