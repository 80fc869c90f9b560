// A command of tripbook-unit: one file under commands/ defines a Command and registers it with
// `const bool <file>_registered = cli::RegisterCommand<MyCommand>();` (a name of its own: the
// command files are compiled in batches). The program adds every registered command as a
// subcommand, in name order.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cli {

class Session;

class Command {
 public:
  virtual ~Command() = default;
  virtual std::string Name() const = 0;
  virtual std::string Summary() const = 0;
  // Adds the command's arguments and options to its subcommand.
  virtual void Setup(CLI::App& command) = 0;
  // Whether the command also works on image files without a unit (--sivrek-type, ...).
  virtual bool WorksOffline() const { return false; }
  // Does the work. Fills the session's JSON object and prints text; throws UsageError or
  // CommandFailure to end with status 2 or 1.
  virtual void Run(Session& session) = 0;
  // The exit status of a command that ran to its end (a command that reports a finding in its
  // status, as updates does, says so here).
  virtual int ExitStatus() const { return 0; }
};

using CommandFactory = std::function<std::unique_ptr<Command>()>;

// The registered commands' factories.
std::vector<CommandFactory>& CommandFactories();

template <typename T>
bool RegisterCommand() {
  CommandFactories().push_back([] { return std::make_unique<T>(); });
  return true;
}

}  // namespace cli
