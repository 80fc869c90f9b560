#include "interrupts.h"

#include <atomic>
#include <csignal>

namespace cli {
namespace {

volatile std::sig_atomic_t g_interrupted = 0;
// Read by the handler: lock-free.
std::atomic<bool> g_held{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void OnInterrupt(int signal_number) {
  if (g_interrupted != 0 && !g_held.load()) {
    // A second interrupt where stopping loses nothing ends the program at once.
    std::signal(signal_number, SIG_DFL);
    std::raise(signal_number);
    return;
  }
  g_interrupted = 1;
}

}  // namespace

void CatchInterrupts() {
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
}

bool Interrupted() {
  return g_interrupted != 0;
}

void HoldInterrupts(bool held) {
  g_held = held;
}

bool InterruptsHeld() {
  return g_held.load();
}

}  // namespace cli
