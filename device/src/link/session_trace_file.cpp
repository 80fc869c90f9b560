#include "device/link/session_trace_file.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "device/link/norcom.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/timing.h"

namespace {

constexpr char kFormatLine[] = "# tripbook-session-trace 1";
constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendNumber(std::string& text, uint64_t value) {
  std::array<char, 24> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  (void)error;  // 24 characters hold every 64-bit number
  text.append(digits.data(), end);
}

void AppendPadded(std::string& text, int value, int width) {
  std::string digits;
  AppendNumber(digits, static_cast<uint64_t>(value < 0 ? 0 : value));
  for (int i = static_cast<int>(digits.size()); i < width; ++i) text += '0';
  text += digits;
}

// "2027-01-03T01:40:12Z"
std::string UtcNowText() {
  platform::DateParts date;
  platform::TimeParts time;
  platform::DecodeDateTime(platform::CurrentClock().NowUtc(), date, time);
  std::string text;
  AppendPadded(text, date.year, 4);
  text += '-';
  AppendPadded(text, date.month, 2);
  text += '-';
  AppendPadded(text, date.day, 2);
  text += 'T';
  AppendPadded(text, time.hour, 2);
  text += ':';
  AppendPadded(text, time.minute, 2);
  text += ':';
  AppendPadded(text, time.second, 2);
  text += 'Z';
  return text;
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

bool PlainArgument(const std::string& arg) {
  if (arg.empty()) return false;
  for (const char c : arg) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       std::strchr("-_./=:,+@%", c) != nullptr;
    if (!plain) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<SessionTraceFile> SessionTraceFile::Create(const std::string& path,
                                                           const std::string& program,
                                                           const std::string& command_line,
                                                           std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  // Unbuffered: each line goes out in one write call, so a process killed at any moment
  // leaves whole lines behind.
  std::setvbuf(file, nullptr, _IONBF, 0);
  std::unique_ptr<SessionTraceFile> trace(new SessionTraceFile(file, platform::MonotonicUs()));
  std::string first = kFormatLine;
  trace->WriteLine(first);
  trace->Note("program", program);
  trace->Note("date", UtcNowText());
  trace->Note("command", command_line);
  if (trace->WriteFailed()) {
    error = path + ": the header could not be written";
    return nullptr;
  }
  return trace;
}

SessionTraceFile::SessionTraceFile(std::FILE* file, int64_t origin_us)
    : file_(file), origin_us_(origin_us) {}

SessionTraceFile::~SessionTraceFile() {
  std::fclose(file_);
}

bool SessionTraceFile::WriteFailed() const {
  std::lock_guard lock(mutex_);
  return failed_;
}

void SessionTraceFile::Note(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  std::string line = "# " + OneLine(key) + ": " + OneLine(value);
  WriteLine(line);
}

void SessionTraceFile::PortOpened(const std::string& path, bool ftdi, uint32_t baud) {
  std::string rest = ftdi ? "ftdi " : "cdc ";
  AppendNumber(rest, baud);
  rest += ' ';
  rest += OneLine(path);
  std::lock_guard lock(mutex_);
  Event("open", rest);
}

void SessionTraceFile::SpeedChanged(uint32_t baud) {
  std::string rest;
  AppendNumber(rest, baud);
  std::lock_guard lock(mutex_);
  Event("speed", rest);
}

void SessionTraceFile::BuffersCleared() {
  std::lock_guard lock(mutex_);
  Event("clear", "");
}

void SessionTraceFile::TimeoutsSet(const timeouts_struct& timeouts) {
  std::string rest;
  for (const uint32_t value :
       {timeouts.ReadIntervalTimeout, timeouts.ReadTotalTimeoutMultiplier,
        timeouts.ReadTotalTimeoutConstant, timeouts.WriteTotalTimeoutMultiplier,
        timeouts.WriteTotalTimeoutConstant}) {
    if (!rest.empty()) rest += ' ';
    AppendNumber(rest, value);
  }
  std::lock_guard lock(mutex_);
  Event("timeouts", rest);
}

void SessionTraceFile::BytesWritten(const uint8_t* bytes, std::size_t count) {
  std::lock_guard lock(mutex_);
  Bytes("write", bytes, count);
}

void SessionTraceFile::BytesRead(const uint8_t* bytes, std::size_t count) {
  std::lock_guard lock(mutex_);
  Bytes("read", bytes, count);
}

void SessionTraceFile::PortClosed() {
  std::lock_guard lock(mutex_);
  Event("close", "");
}

void SessionTraceFile::DeviceGone() {
  std::lock_guard lock(mutex_);
  Event("gone", "");
}

void SessionTraceFile::Event(const char* name, const std::string& rest) {
  line_.clear();
  AppendNumber(line_, static_cast<uint64_t>(platform::MonotonicUs() - origin_us_));
  line_ += ' ';
  line_ += name;
  if (!rest.empty()) {
    line_ += ' ';
    line_ += rest;
  }
  WriteLine(line_);
}

void SessionTraceFile::Bytes(const char* name, const uint8_t* bytes, std::size_t count) {
  line_.clear();
  AppendNumber(line_, static_cast<uint64_t>(platform::MonotonicUs() - origin_us_));
  line_ += ' ';
  line_ += name;
  line_ += ' ';
  for (std::size_t i = 0; i < count; ++i) {
    line_ += kHexDigits[bytes[i] >> 4];
    line_ += kHexDigits[bytes[i] & 0x0F];
  }
  WriteLine(line_);
}

void SessionTraceFile::WriteLine(std::string& line) {
  // The whole line with its end in one call, straight to the kernel.
  line += '\n';
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) failed_ = true;
}

std::string TraceCommandLine(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& arg : args) {
    if (!line.empty()) line += ' ';
    if (PlainArgument(arg)) {
      line += arg;
      continue;
    }
    line += '\'';
    for (const char c : arg) {
      if (c == '\'') {
        line += "'\\''";
      } else {
        line += c;
      }
    }
    line += '\'';
  }
  return OneLine(line);
}
