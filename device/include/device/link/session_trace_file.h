// A session trace written to a file as the session goes (format: docs/session-trace.md). A
// host creates one when asked to, hands it to the serial port with Norcom()->SetTrace, and
// removes it from the port before releasing it:
//
//   int error = 0;
//   auto trace = SessionTraceFile::Create(path, "tripbook-unit 1.0", command_line, error);
//   if (!trace) ... errno `error` says why ...
//   Norcom()->SetTrace(trace.get());
//   ... device work ...
//   trace->Note("unit", description);  // once the unit is identified
//   Norcom()->SetTrace(nullptr);
//   if (const int failed = trace->Close(); failed != 0) ... the trace is not whole ...
//
// Every line reaches the file before the call returns, so a session cut short leaves a trace
// of everything up to the cut. A line that cannot be written (a full disk) is taken back out
// and no later line is written: the trace ends with a whole line, and Close says it is not
// whole. The trace holds what the unit sent: its journal, its positions.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/link/norcom_trace.h"

class SessionTraceFile final : public TNorcomTrace {
 public:
  // Creates (or empties) `path` and writes the header: format line, `program`, the date and
  // `command_line`. Nothing, with the errno in `error`, when the file cannot be written.
  static std::unique_ptr<SessionTraceFile> Create(const std::string& path,
                                                  const std::string& program,
                                                  const std::string& command_line, int& error);
  ~SessionTraceFile() override;
  SessionTraceFile(const SessionTraceFile&) = delete;
  SessionTraceFile& operator=(const SessionTraceFile&) = delete;

  // A header line "# key: value" at this point of the trace (line breaks become spaces).
  void Note(const std::string& key, const std::string& value);
  // The errno of the first line that could not be written (a full disk); 0 while every line
  // was. From then on no line is written.
  int WriteError() const;
  // Flushes the file to the disk and closes it: 0, or the errno of the first line that could
  // not be written, of the flush or of the close. Later events are not written.
  int Close();

  void PortOpened(const std::string& path, bool ftdi, uint32_t baud) override;
  void SpeedChanged(uint32_t baud) override;
  void BuffersCleared() override;
  void TimeoutsSet(const timeouts_struct& timeouts) override;
  void BytesWritten(const uint8_t* bytes, std::size_t count) override;
  void BytesRead(const uint8_t* bytes, std::size_t count) override;
  void PortClosed() override;
  void DeviceGone() override;

 private:
  SessionTraceFile(int fd, int64_t origin_us);
  // One event line: time, name, then `rest` (may be empty).
  void Event(const char* name, const std::string& rest);
  void Bytes(const char* name, const uint8_t* bytes, std::size_t count);
  // Adds the line's end to `line` and writes it.
  void WriteLine(std::string& line);

  mutable std::mutex mutex_;
  int fd_;  // -1 once closed
  int64_t origin_us_;
  int error_ = 0;     // errno of the first failed write
  off_t whole_ = 0;   // the length of the whole lines written
  std::string line_;  // kept between calls so a busy session does not allocate per event
};

// `args` as one line a shell would split back into them: arguments with anything but
// letters, digits and -_./=:,+@% in single quotes.
std::string TraceCommandLine(const std::vector<std::string>& args);
