// tripbook-unit started as a child process: its arguments, standard output and standard error
// (a pipe, or a pseudo-terminal to look like a terminal), its exit status.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace cli_test {

struct Finished {
  int status = -1;  // exit status; -1 when it did not exit by itself (killed, or still running)
  std::string out;
  std::string err;
};

class ChildProcess {
 public:
  // Starts tripbook-unit (or `program`, a full path) with `args`. With `stderr_terminal` its
  // standard error is a pseudo-terminal.
  explicit ChildProcess(const std::vector<std::string>& args, bool stderr_terminal = false,
                        const std::string& program = TRIPBOOK_UNIT);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Reads output until `seen` holds or `timeout_ms` passed; returns `seen`.
  bool ReadUntil(const std::function<bool()>& seen, int timeout_ms);
  void Signal(int signal_number);
  // Reads to the end and waits for the exit (killing the child after `timeout_ms`).
  Finished Wait(int timeout_ms = 120000);

  pid_t Pid() const { return pid_; }
  const std::string& Out() const { return result_.out; }
  const std::string& Err() const { return result_.err; }

 private:
  // Reads what is there, waiting at most `wait_ms`; false once both streams have ended.
  bool ReadSome(int wait_ms);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  bool waited_ = false;
  Finished result_;
};

// Runs tripbook-unit to its end.
Finished RunTripbookUnit(const std::vector<std::string>& args);

// The full path of a program found on PATH, or "" when it is not installed.
std::string FindProgram(const std::string& name);
// Runs another program (a full path) to its end.
Finished RunProgram(const std::string& program, const std::vector<std::string>& args);

// Runs another program (a full path) to its end as an unprivileged user: as nobody:nogroup
// without supplementary groups (through setpriv) when this process is root, else as this user.
Finished RunProgramUnprivileged(const std::string& program, const std::vector<std::string>& args);
// The command line, program first, that runs `program` so; empty when setpriv is missing.
std::vector<std::string> UnprivilegedCommand(const std::string& program,
                                             const std::vector<std::string>& args);

// The number of lines (newline characters) in `text`.
int LineCount(const std::string& text);

}  // namespace cli_test
