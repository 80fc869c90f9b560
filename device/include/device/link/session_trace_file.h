// A session trace written to a file as the session goes (format: docs/session-trace.md). A
// host creates one when asked to, hands it to the serial port with Norcom()->SetTrace, and
// removes it from the port before releasing it:
//
//   std::string error;
//   auto trace = SessionTraceFile::Create(path, "tripbook-unit 1.0", command_line, error);
//   if (!trace) ... error says why ...
//   Norcom()->SetTrace(trace.get());
//   ... device work ...
//   trace->Note("unit", description);  // once the unit is identified
//   Norcom()->SetTrace(nullptr);
//
// Every line reaches the file before the call returns, so a session cut short leaves a trace
// of everything up to the cut. The trace holds what the unit sent: its journal, its positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/link/norcom_trace.h"

class SessionTraceFile final : public TNorcomTrace {
 public:
  // Creates (or empties) `path` and writes the header: format line, `program`, the date and
  // `command_line`. Nothing, with `error` set, when the file cannot be written.
  static std::unique_ptr<SessionTraceFile> Create(const std::string& path,
                                                  const std::string& program,
                                                  const std::string& command_line,
                                                  std::string& error);
  ~SessionTraceFile() override;
  SessionTraceFile(const SessionTraceFile&) = delete;
  SessionTraceFile& operator=(const SessionTraceFile&) = delete;

  // A header line "# key: value" at this point of the trace (line breaks become spaces).
  void Note(const std::string& key, const std::string& value);
  // True once a line could not be written (a full disk); later lines are still tried.
  bool WriteFailed() const;

  void PortOpened(const std::string& path, bool ftdi, uint32_t baud) override;
  void SpeedChanged(uint32_t baud) override;
  void BuffersCleared() override;
  void TimeoutsSet(const timeouts_struct& timeouts) override;
  void BytesWritten(const uint8_t* bytes, std::size_t count) override;
  void BytesRead(const uint8_t* bytes, std::size_t count) override;
  void PortClosed() override;
  void DeviceGone() override;

 private:
  SessionTraceFile(std::FILE* file, int64_t origin_us);
  // One event line: time, name, then `rest` (may be empty).
  void Event(const char* name, const std::string& rest);
  void Bytes(const char* name, const uint8_t* bytes, std::size_t count);
  // Adds the line's end to `line` and writes it.
  void WriteLine(std::string& line);

  mutable std::mutex mutex_;
  std::FILE* file_;
  int64_t origin_us_;
  bool failed_ = false;
  std::string line_;  // kept between calls so a busy session does not allocate per event
};

// `args` as one line a shell would split back into them: arguments with anything but
// letters, digits and -_./=:,+@% in single quotes.
std::string TraceCommandLine(const std::vector<std::string>& args);
