// A session trace read back from its text (docs/session-trace.md), for replaying the unit's
// side of it. Written from the format's description, apart from the library's writer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tools::unit_emulator {

enum class TraceEventKind { kOpen, kSpeed, kClear, kTimeouts, kWrite, kRead, kClose, kGone };

struct TraceEvent {
  TraceEventKind kind = TraceEventKind::kClear;
  size_t number = 0;                   // 1 for the first event line
  size_t line = 0;                     // line of the file, from 1
  int64_t time_us = 0;                 // since the trace began
  std::vector<uint8_t> bytes;          // write, read
  uint32_t baud = 0;                   // open, speed
  bool ftdi = false;                   // open
  std::string path;                    // open
  std::array<uint32_t, 5> timeouts{};  // timeouts
};

struct SessionTrace {
  // "# key: value" lines in file order, as key and value (other comments are left out).
  std::vector<std::pair<std::string, std::string>> notes;
  std::vector<TraceEvent> events;
};

// The whole trace, or nothing with `error` set to one line that starts with "line N: ".
std::optional<SessionTrace> ParseSessionTrace(std::string_view text, std::string& error);
// "write", "read", ...
const char* TraceEventName(TraceEventKind kind);

}  // namespace tools::unit_emulator
