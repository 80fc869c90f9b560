/*
 * Turns a trace file into an exit status: the file is read up to a size limit, parsed, and handed
 * to a SessionReplay that plays it against whoever opens its pseudo-terminal. Standard output
 * carries the device path and the final event count, while problems and the replay's own message
 * go to standard error.
 */
#include "replay_command.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <system_error>

#include "input_file.h"
#include "unit_emulator/session_replay.h"
#include "unit_emulator/session_trace.h"

namespace tools::unit_emulator {

int RunReplay(const std::string& file, bool real_time, int quiet_limit_ms,
              const std::atomic<bool>& stop) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ReadInputFile(file, kLargestTrace, bytes, error)) {
    std::cerr << "tripbook-unit-emulator: --replay " << file << ": " << error << '\n';
    return kReplayBadTrace;
  }
  std::optional<SessionTrace> trace =
      ParseSessionTrace(std::string(bytes.begin(), bytes.end()), error);
  if (!trace) {
    std::cerr << "tripbook-unit-emulator: " << file << ": " << error << '\n';
    return kReplayBadTrace;
  }
  // Counted now because the trace is moved into the replay below.
  const size_t events = trace->events.size();
  ReplayOptions options;
  options.real_time = real_time;
  // Zero or a negative limit keeps the default of ReplayOptions.
  if (quiet_limit_ms > 0) options.quiet_limit = std::chrono::milliseconds(quiet_limit_ms);
  try {
    SessionReplay replay(std::move(*trace), options);
    // Flushed at once, since Run blocks until a host has used this path.
    std::cout << "device " << replay.SlavePath() << std::endl;
    const ReplayResult result = replay.Run(stop);
    std::cerr << "tripbook-unit-emulator: " << file << ": " << result.message << '\n';
    switch (result.outcome) {
      case ReplayOutcome::kCompleted:
        std::cout << "replayed " << events << " events" << std::endl;
        return 0;
      case ReplayOutcome::kDifference:
        return kReplayDifference;
      case ReplayOutcome::kHostQuiet:
      // A stop request shares the exit status of a quiet host.
      case ReplayOutcome::kStopped:
        return kReplayHostQuiet;
    }
  } catch (const std::system_error& e) {
    std::cerr << "tripbook-unit-emulator: " << e.what() << '\n';
    return kReplayBadTrace;
  }
  return kReplayBadTrace;
}

}  // namespace tools::unit_emulator
