/*
 * Parses the text form of a recorded session into events and notes. ParseSessionTrace walks the
 * text line by line, checks the format line, collects notes, and takes the time off each event
 * line before ParseEvent reads the rest by event name. Words are cut off the front of a shrinking
 * view, so each check for leftovers is a test that the view is empty. The first problem ends the
 * parse, and its message gets the line number in front.
 */
#include "unit_emulator/session_trace.h"

#include <charconv>
#include <limits>

namespace tools::unit_emulator {

namespace {

constexpr std::string_view kFormatLine = "# tripbook-session-trace 1";
// One read of a bridge fills at most a few tens of kilobytes; this bounds a damaged line.
constexpr size_t kMaxPayloadBytes = 1 << 20;

struct NamedKind {
  std::string_view name;
  TraceEventKind kind;
};
// Read in both directions: ParseEvent looks up the kind by name, TraceEventName the name by kind.
// A new kind also needs a case in ParseEvent.
constexpr NamedKind kKinds[] = {
    {"open", TraceEventKind::kOpen},   {"speed", TraceEventKind::kSpeed},
    {"clear", TraceEventKind::kClear}, {"timeouts", TraceEventKind::kTimeouts},
    {"write", TraceEventKind::kWrite}, {"read", TraceEventKind::kRead},
    {"close", TraceEventKind::kClose}, {"gone", TraceEventKind::kGone},
};

// The next space-separated word of `rest`, taken off its front.
std::string_view NextWord(std::string_view& rest) {
  // Without a space, end is npos: the whole text becomes the word and rest becomes empty. Two
  // spaces in a row yield an empty word, which the number checks refuse.
  const size_t end = rest.find(' ');
  const std::string_view word = rest.substr(0, end);
  rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  return word;
}

template <typename T>
bool Decimal(std::string_view text, T& value) {
  // Demanding a digit first keeps out a minus sign, which from_chars accepts for signed types such
  // as the time.
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Both tests are needed: the error code catches a value too large for T, the end pointer catches
  // trailing characters such as the x in 12x.
  return error == std::errc() && end == text.data() + text.size();
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The event part of one line (after the time), or a description of what is wrong.
bool ParseEvent(std::string_view rest, TraceEvent& event, std::string& problem) {
  const std::string_view name = NextWord(rest);
  const NamedKind* found = nullptr;
  for (const NamedKind& k : kKinds) {
    if (k.name == name) found = &k;
  }
  if (found == nullptr) {
    problem = "unknown event \"" + std::string(name.substr(0, 40)) + "\"";
    return false;
  }
  event.kind = found->kind;
  const std::string what(name);
  switch (event.kind) {
    case TraceEventKind::kOpen: {
      const std::string_view bridge = NextWord(rest);
      if (bridge != "cdc" && bridge != "ftdi") {
        problem = "open: the bridge is \"cdc\" or \"ftdi\"";
        return false;
      }
      event.ftdi = bridge == "ftdi";
      // Zero is refused because the replay's CheckSpeed uses 0 for a line whose speed it could not
      // read, and a zero in the trace would match that.
      if (!Decimal(NextWord(rest), event.baud) || event.baud == 0) {
        problem = "open: the speed is a number above 0";
        return false;
      }
      if (rest.empty()) {
        problem = "open: the device path is missing";
        return false;
      }
      // The path is everything left on the line, so it may contain spaces.
      event.path = std::string(rest);
      return true;
    }
    case TraceEventKind::kSpeed:
      if (!Decimal(NextWord(rest), event.baud) || event.baud == 0 || !rest.empty()) {
        problem = "speed: one number above 0 expected";
        return false;
      }
      return true;
    case TraceEventKind::kTimeouts:
      for (uint32_t& value : event.timeouts) {
        if (!Decimal(NextWord(rest), value)) {
          problem = "timeouts: five numbers expected";
          return false;
        }
      }
      if (!rest.empty()) {
        problem = "timeouts: five numbers expected";
        return false;
      }
      return true;
    case TraceEventKind::kWrite:
    case TraceEventKind::kRead: {
      const std::string_view hex = NextWord(rest);
      // An empty payload is refused, so write and read events hold at least one byte. The replay
      // relies on this when it takes the front byte of the next write.
      if (hex.empty() || !rest.empty()) {
        problem = what + ": one run of hexadecimal digits expected";
        return false;
      }
      if (hex.size() % 2 != 0) {
        problem = what + ": an odd number of hexadecimal digits";
        return false;
      }
      // Tested before the resize, so an overlong line does not cause a large allocation.
      if (hex.size() / 2 > kMaxPayloadBytes) {
        problem = what + ": more than " + std::to_string(kMaxPayloadBytes) + " bytes";
        return false;
      }
      event.bytes.resize(hex.size() / 2);
      for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]);
        const int low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) {
          // The message names the first bad digit of the pair, counted from 1: in 1G the high
          // digit is good, so G is reported at digit 2.
          problem = what + ": \"" + std::string(hex.substr(high < 0 ? i : i + 1, 1)) +
                    "\" at digit " + std::to_string((high < 0 ? i : i + 1) + 1) +
                    " is not hexadecimal";
          return false;
        }
        event.bytes[i / 2] = static_cast<uint8_t>(high * 16 + low);
      }
      return true;
    }
    case TraceEventKind::kClear:
    case TraceEventKind::kClose:
    case TraceEventKind::kGone:
      if (!rest.empty()) {
        problem = what + " takes nothing after it";
        return false;
      }
      return true;
  }
  return false;
}

}  // namespace

const char* TraceEventName(TraceEventKind kind) {
  for (const NamedKind& k : kKinds) {
    // Returning data() as a C string works because the names are views of whole string literals,
    // which end in a null character.
    if (k.kind == kind) return k.name.data();
  }
  return "?";
}

// Returns nothing and sets error at the first bad line, discarding the events read so far; on
// success error is left untouched.
std::optional<SessionTrace> ParseSessionTrace(std::string_view text, std::string& error) {
  SessionTrace trace;
  size_t line_number = 0;
  size_t pos = 0;
  int64_t last_time = 0;
  const auto fail = [&](const std::string& problem) {
    error = "line " + std::to_string(line_number) + ": " + problem;
    return std::nullopt;
  };
  // The second condition lets an empty text enter the loop once, so that it is reported as an
  // error and not returned as an empty trace.
  while (pos < text.size() || line_number == 0) {
    ++line_number;
    const size_t end = text.find('\n', pos);
    // The last line needs its newline too. Otherwise a write cut after an even number of digits
    // would pass as a complete, shorter one.
    if (end == std::string_view::npos) {
      if (pos >= text.size()) return fail("not a session trace (the file is empty)");
      return fail("truncated: the line has no end (the trace was cut here)");
    }
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    // A trace that went through a mail program may have gained carriage returns.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line_number == 1) {
      if (line != kFormatLine) {
        return fail("not a session trace (the first line is not \"" + std::string(kFormatLine) +
                    "\")");
      }
      continue;
    }
    if (line.empty()) continue;
    if (line.front() == '#') {
      std::string_view note = line.substr(1);
      if (!note.empty() && note.front() == ' ') note.remove_prefix(1);
      // A note is kept only as a key without spaces, a colon and a space, then the value: "# host:
      // a b" gives host and "a b". Other comment lines are skipped without an error.
      const size_t colon = note.find(": ");
      if (colon != std::string_view::npos && colon > 0 &&
          note.substr(0, colon).find(' ') == std::string_view::npos) {
        trace.notes.emplace_back(std::string(note.substr(0, colon)),
                                 std::string(note.substr(colon + 2)));
      }
      continue;
    }
    TraceEvent event;
    event.line = line_number;
    // Counts events from 1, whereas the line number also counts the format line, notes and blank
    // lines.
    event.number = trace.events.size() + 1;
    std::string_view rest = line;
    const std::string_view time = NextWord(rest);
    // With times held to half the int64_t range, the sum of two of them cannot overflow.
    if (!Decimal(time, event.time_us) || event.time_us > std::numeric_limits<int64_t>::max() / 2) {
      return fail("does not begin with a time in microseconds");
    }
    // Equal times are accepted, as several events may fall in the same microsecond.
    if (event.time_us < last_time) return fail("the time goes backwards");
    last_time = event.time_us;
    std::string problem;
    if (!ParseEvent(rest, event, problem)) return fail(problem);
    trace.events.push_back(std::move(event));
  }
  return trace;
}

}  // namespace tools::unit_emulator
