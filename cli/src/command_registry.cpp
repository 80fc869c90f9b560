/*
 * Holds the one list of factories that all registered commands share.
 */
#include "command.h"

namespace cli {

std::vector<CommandFactory>& CommandFactories() {
  // Created on first call, so registrations in other files' static initialisers find it ready, in
  // whatever order they run.
  static std::vector<CommandFactory> factories;
  return factories;
}

}  // namespace cli
