// Plays the unit's side of a session trace on a pseudo-terminal: every recorded host write is
// expected byte for byte, every recorded read is sent as the unit's answer, and the host's
// flushes, speeds, opens and closes are waited for where the trace has them.
#pragma once

#include <atomic>
#include <chrono>
#include <string>

#include "unit_emulator/session_trace.h"

namespace tools::unit_emulator {

struct ReplayOptions {
  // Keep the recorded gaps before each answer (else answer as soon as the host has asked).
  bool real_time = false;
  // The replay gives up when the host sends nothing for this long while it is expected to.
  std::chrono::milliseconds quiet_limit{30000};
};

enum class ReplayOutcome {
  kCompleted,   // the trace ran to its end (or to the unit's vanishing) and the host closed
  kDifference,  // the host did something else than the trace says
  kHostQuiet,   // the host stopped before the trace's end
  kStopped,     // asked to stop
};

struct ReplayResult {
  ReplayOutcome outcome = ReplayOutcome::kCompleted;
  std::string message;  // one line
};

class SessionReplay {
 public:
  // Opens the pseudo-terminal; throws std::system_error when it cannot.
  SessionReplay(SessionTrace trace, ReplayOptions options);
  ~SessionReplay();
  SessionReplay(const SessionReplay&) = delete;
  SessionReplay& operator=(const SessionReplay&) = delete;

  // Device path for the host, e.g. "/dev/pts/3".
  const std::string& SlavePath() const { return slave_path_; }
  // Plays the trace on this thread until it ends, differs, the host goes quiet or `stop`. The
  // thread is moved ahead of ordinary work, as a unit's own processor would be, and stays so.
  ReplayResult Run(const std::atomic<bool>& stop);

 private:
  class Player;
  SessionTrace trace_;
  ReplayOptions options_;
  int master_fd_ = -1;
  std::string slave_path_;
};

}  // namespace tools::unit_emulator
