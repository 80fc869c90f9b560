/*
 * Records a serial session as text: a header of "#" lines, then one line per port event with the
 * microseconds since the trace began. The port event methods and Note take the mutex and pass a
 * finished line on to a single writer, which appends it to the file. The first write error is kept
 * and silences every later line, so callers may go on logging without checking and ask for the
 * error at the end. Close flushes the file and reports that error; events arriving after it are
 * dropped.
 */
#include "device/link/session_trace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "device/link/norcom.h"
#include "platform/clock.h"
#include "platform/datetime.h"
#include "platform/timing.h"
#include "platform/whole_file.h"

namespace {

constexpr char kFormatLine[] = "# tripbook-session-trace 1";
constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendNumber(std::string& text, uint64_t value) {
  std::array<char, 24> digits{};
  const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  (void)error;  // 24 characters hold every 64-bit number
  text.append(digits.data(), end);
}

// The width is a minimum: 7 at width 2 gives "07", while a longer number is kept whole. Negative
// values are written as 0.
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
  // The clock is read once for both parts, so a date cannot be paired with a time from the other
  // side of midnight.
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

// The trace holds one record per line, so a line break inside a value would look like the start of
// a new record.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

bool PlainArgument(const std::string& arg) {
  // An empty argument has to be quoted, or it would disappear from the command line.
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
                                                           int& error) {
  platform::ReportFileSizeLimitAsError();
  // An existing file under this path is emptied.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  // Event times count from this moment, not from the opening of the port.
  std::unique_ptr<SessionTraceFile> trace(new SessionTraceFile(fd, platform::MonotonicUs()));
  std::string first = kFormatLine;
  // Called without the mutex, as no other thread can know the object yet. The writer appends the
  // line end to its argument, hence the copy of the constant.
  trace->WriteLine(first);
  trace->Note("program", program);
  trace->Note("date", UtcNowText());
  trace->Note("command", command_line);
  error = trace->WriteError();
  // Dropping the trace closes the descriptor; the file itself stays on disk.
  if (error != 0) return nullptr;
  return trace;
}

SessionTraceFile::SessionTraceFile(int fd, int64_t origin_us) : fd_(fd), origin_us_(origin_us) {}

SessionTraceFile::~SessionTraceFile() {
  if (fd_ >= 0) ::close(fd_);
}

int SessionTraceFile::WriteError() const {
  std::lock_guard lock(mutex_);
  return error_;
}

// Can be called again: a later call only returns the error kept by the first. EINVAL from fsync
// means the target, a pipe for instance, cannot be synced, and does not count as a failure.
int SessionTraceFile::Close() {
  std::lock_guard lock(mutex_);
  if (fd_ < 0) return error_;
  // A write the kernel took can still fail on its way to the disk; it shows in the flush.
  if (error_ == 0 && ::fsync(fd_) != 0 && errno != EINVAL) error_ = errno;
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  // Cleared even when close failed, so that the destructor does not close the same number twice;
  // by then it could belong to another file.
  fd_ = -1;
  return error_;
}

void SessionTraceFile::Note(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  std::string line = "# " + OneLine(key) + ": " + OneLine(value);
  WriteLine(line);
}

// The path comes last because it may contain spaces: "1500 open ftdi 9600 /dev/ttyUSB0".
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
  // The values carry no labels, so a reader depends on this order.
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

// The caller must hold the mutex, since line_ is one buffer reused by all events. Reading the
// clock under the same lock keeps the times in the file from running backwards.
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

// Needs the mutex just as Event does. The bytes 02 and A0 become "02A0", high half first and
// without separators.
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
  // After an error nothing more is written, so the trace has no gap in the middle, only an early
  // end.
  if (fd_ < 0 || error_ != 0) return;
  // The whole line with its end in one call, straight to the kernel.
  line += '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    // The kernel may take only part of the line; the loop then sends the rest.
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so a full disk is reported in its place.
      error_ = n < 0 ? errno : ENOSPC;
      // The part of the line that went out is taken back: the trace ends with a whole line.
      // Should that fail too, the error already says the trace is not whole.
      [[maybe_unused]] const int cut = done > 0 ? ::ftruncate(fd_, whole_) : 0;
      return;
    }
    done += static_cast<std::size_t>(n);
  }
  // Advances only once a line is out completely, which makes it the length to cut back to: with 50
  // bytes of whole lines and 8 of the next written before a failure, the file shrinks from 58 to
  // 50.
  whole_ += static_cast<off_t>(done);
}

// Quotes arguments the way a POSIX shell reads them, so the line can be pasted back: the arguments
// run and it's give run 'it'\''s'.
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
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added, and a new one opened.
        line += "'\\''";
      } else {
        line += c;
      }
    }
    line += '\'';
  }
  // Line breaks within an argument turn into spaces, so such an argument is not reproduced
  // exactly.
  return OneLine(line);
}
