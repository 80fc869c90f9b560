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
#include "session.h"

namespace {

// The handler only sets a flag, because a signal can arrive in the middle of an allocation or a
// print, where calling such functions again is not allowed.
void OnInterrupt(int) {
  cli::g_interrupted = 1;
  // A second Ctrl-C ends the program at once.
  std::signal(SIGINT, SIG_DFL);
}

// Each option writes straight into a field of `options`, so the struct must outlive the parsing.
// The values are filled in by app.parse, not here; the Range and IsMember checks also run then,
// and a refused value ends in main's ParseError handler.
void AddGlobalOptions(CLI::App& app, cli::GlobalOptions& options) {
  app.add_option("--port", options.port, "use this serial device instead of searching the USB bus");
  app.add_flag("--ftdi", options.ftdi,
               "the --port device is the FTDI bridge of the older Pathvane models (found by "
               "itself for USB devices)");
  app.add_flag("--json", options.json, "print one JSON object on standard output instead of text");
  app.add_option("--main-program", options.main_program,
                 "host program code recorded by database installation (default 4)")
      ->check(CLI::Range(0, 255));
  app.add_flag("--no-progress", options.no_progress, "never draw the progress bar");
  const std::string offline = "Offline units (for commands marked offline)";
  app.add_option("--sivrek-type", options.sivrek_type,
                 "a Sivrek unit: its SIVREK_TYPE record as 12 hex digits")
      ->group(offline);
  app.add_option("--pathvane-id", options.pathvane_id,
                 "a Pathvane unit: its D18 record as received, 36 hex digits")
      ->group(offline);
  app.add_option("--memory", options.memory,
                 "EEPROM type of the older Pathvane models: 24FC256 or 24FC512")
      ->check(CLI::IsMember({"24FC256", "24FC512"}))
      ->group(offline);
  app.add_option("--flash", options.flash_file, "flash image of the offline unit")->group(offline);
  app.add_option("--eeprom", options.eeprom_file, "EEPROM image of the offline unit")
      ->group(offline);
  const std::string servers = "The maker's servers (firmware and database commands)";
  app.add_option("--web-server", options.web_server,
                 "base address of the web server (https); default: the one this program was "
                 "built with")
      ->group(servers);
  app.add_option("--service", options.service,
                 "HOST:PORT of the REST support service; default: the one this program was built "
                 "with")
      ->group(servers);
  app.add_option("--trust", options.trust_file,
                 "PEM file of root certificates trusted besides the system's (a test server); "
                 "the certificate pinning of the service domain still applies")
      ->group(servers);
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Service tool for Sivrek and Pathvane units: identification, EEPROM, flash, GPS "
      "receiver and more, on a connected unit or on image files.",
      "tripbook-unit"};
  // Lets the global options also stand after the command name, as in "tripbook-unit ports --json".
  app.fallthrough();
  app.require_subcommand(1);
  app.set_version_flag("--version", "tripbook-unit " TBF_VERSION);
  cli::GlobalOptions options;
  AddGlobalOptions(app, options);

  // The list owns the command objects until main returns. CLI11 and `subcommands` only keep
  // pointers into them; since each object is on the heap, sorting the list does not move it.
  std::vector<std::unique_ptr<cli::Command>> commands;
  for (const cli::CommandFactory& factory : cli::CommandFactories()) commands.push_back(factory());
  // Sorting by name makes the help order independent of the order in which the source files
  // register their commands during static initialisation, which the language does not fix.
  std::sort(commands.begin(), commands.end(),
            [](const auto& a, const auto& b) { return a->Name() < b->Name(); });
  std::vector<std::pair<CLI::App*, cli::Command*>> subcommands;
  for (const auto& command : commands) {
    const std::string summary = command->Summary() + (command->WorksOffline() ? " (offline)" : "");
    CLI::App* sub = app.add_subcommand(command->Name(), summary);
    // Setup binds the options to the command's own members, so it has to run before app.parse,
    // which stores the values there.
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
    // CLI11 also reports --version by an exception, with exit code 0; app.exit prints the text and
    // returns that code.
    if (e.get_exit_code() == 0) return app.exit(e);
    // When no command was recognised but words are left over, the first one is taken for a
    // mistyped command: "tripbook-unit prots" is answered with unknown command "prots". Other
    // parse errors use CLI11's own message. Both return kExitUsage instead of CLI11's error codes.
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
  // require_subcommand(1) admits exactly one command, so at most one entry is marked as parsed.
  for (const auto& [sub, command] : subcommands) {
    if (sub->parsed()) selected = command;
  }
  if (selected == nullptr) return cli::kExitUsage;

  // Installed only after parsing, so until here Ctrl-C ends the program in the default way.
  std::signal(SIGINT, OnInterrupt);
  // Declared outside the try block, so that the handler for failures can still add to its result
  // and finish it.
  cli::Session session(options);
  try {
    selected->Run(session);
    // Runs only when the command returned normally; the failure handler below makes its own call.
    session.Finish();
    return cli::kExitOk;
  } catch (const cli::UsageError& e) {
    // UsageError must be caught before std::exception, its base class, or it would end with status
    // 1. This path leaves without session.Finish().
    std::fprintf(stderr, "tripbook-unit %s: %s\n", selected->Name().c_str(), e.what());
    return cli::kExitUsage;
  } catch (const std::exception& e) {
    // CommandFailure, or an error the library let through.
    session.Result()["ok"] = false;
    // "ok" and "message" are set on the existing result, so whatever the command had stored before
    // it failed is kept.
    session.Result()["message"] = e.what();
    session.Finish();
    std::fprintf(stderr, "tripbook-unit %s: %s\n", selected->Name().c_str(), e.what());
    return cli::kExitFailed;
  }
}
