// tripbook-unit-emulator --replay FILE: the program's side of a session replay.
#pragma once

#include <atomic>
#include <string>

namespace tools::unit_emulator {

// Exit statuses of a replay besides 0 (the trace ran to its end) and 2 (usage).
inline constexpr int kReplayBadTrace = 1;
inline constexpr int kReplayDifference = 3;
inline constexpr int kReplayHostQuiet = 4;

// Reads the trace, prints "device PATH" and plays it; reports on standard error.
int RunReplay(const std::string& file, bool real_time, int quiet_limit_ms,
              const std::atomic<bool>& stop);

}  // namespace tools::unit_emulator
