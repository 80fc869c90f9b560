/*
 * Forks a child whose standard input is /dev/null and collects its two output streams and its exit
 * status. The constructor keeps the reading ends, and ReadSome moves bytes from them into result_,
 * the shared buffer that ReadUntil tests and Wait completes and returns. ReadUntil and Signal
 * belong before Wait, which reaps the process. The free functions wrap this into single calls and
 * build the command lines for them.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace cli_test {

ChildProcess::ChildProcess(const std::vector<std::string>& args, bool stderr_terminal,
                           const std::string& program) {
  std::vector<std::string> all = {program};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of `all`, so `all` must be complete before this loop and stay
  // unchanged until execv.
  for (std::string& arg : all) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int out_pipe[2];
  int err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  if (stderr_terminal) {
    if (openpty(&err_pipe[0], &err_pipe[1], nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty");
    }
    // openpty takes no close-on-exec flag, so it is set here. The dup2 copies in the child do not
    // inherit the flag, so descriptors 0 to 2 survive execv.
    fcntl(err_pipe[0], F_SETFD, FD_CLOEXEC);
    fcntl(err_pipe[1], F_SETFD, FD_CLOEXEC);
  } else if (pipe2(err_pipe, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls until exec: the test process has threads.
    const int null_in = open("/dev/null", O_RDONLY);
    dup2(null_in, STDIN_FILENO);
    dup2(out_pipe[1], STDOUT_FILENO);
    dup2(err_pipe[1], STDERR_FILENO);
    execv(argv[0], argv.data());
    // A failed execv shows up as exit status 127. _exit skips the exit handlers and stdio flushing
    // copied from the test process.
    _exit(127);
  }
  // While the parent held these writing ends open, its reads would never see the end of the
  // streams.
  close(out_pipe[1]);
  close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
}

ChildProcess::~ChildProcess() {
  if (!waited_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_fd_ >= 0) close(out_fd_);
  if (err_fd_ >= 0) close(err_fd_);
}

bool ChildProcess::ReadSome(int wait_ms) {
  pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
  if (out_fd_ < 0 && err_fd_ < 0) return false;
  // A timeout or an interrupted poll is not the end of the streams, so the callers go on and check
  // their own deadlines.
  if (poll(fds, 2, wait_ms) <= 0) return true;
  std::string* targets[2] = {&result_.out, &result_.err};
  int* fd_of[2] = {&out_fd_, &err_fd_};
  for (int i = 0; i < 2; ++i) {
    // poll ignores a negative descriptor. A hang-up without data also sets revents, and the read
    // below then finds the end.
    if (*fd_of[i] < 0 || fds[i].revents == 0) continue;
    char buffer[65536];
    const ssize_t n = read(*fd_of[i], buffer, sizeof buffer);
    if (n > 0) {
      targets[i]->append(buffer, static_cast<size_t>(n));
    } else {
      // End of the pipe, or EIO from a pseudo-terminal whose other side has closed.
      close(*fd_of[i]);
      *fd_of[i] = -1;
    }
  }
  return out_fd_ >= 0 || err_fd_ >= 0;
}

bool ChildProcess::ReadUntil(const std::function<bool()>& seen, int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!seen()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The last read may have brought the awaited text, so `seen` is asked once more.
    if (!ReadSome(20)) return seen();
  }
  return true;
}

void ChildProcess::Signal(int signal_number) {
  kill(pid_, signal_number);
}

Finished ChildProcess::Wait(int timeout_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int status = 0;
  for (;;) {
    // Reading between the checks keeps the child from blocking on a full pipe.
    ReadSome(20);
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
      break;
    }
  }
  waited_ = true;
  // What is left in the pipes: they end now that the child has gone.
  for (int round = 0; round < 1000 && ReadSome(10); ++round) {
  }
  result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result_;
}

Finished RunTripbookUnit(const std::vector<std::string>& args) {
  ChildProcess child(args);
  return child.Wait();
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
  while (!folders.empty()) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    // "/a::/b" gives "/a", an empty folder that is skipped, then "/b"; without a colon the rest is
    // the last folder.
    folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
    if (folder.empty()) continue;
    const std::string candidate = std::string(folder) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

Finished RunProgram(const std::string& program, const std::vector<std::string>& args) {
  ChildProcess child(args, false, program);
  return child.Wait();
}

std::vector<std::string> UnprivilegedCommand(const std::string& program,
                                             const std::vector<std::string>& args) {
  std::vector<std::string> all = {program};
  if (geteuid() == 0) {
    const std::string setpriv = FindProgram("setpriv");
    if (setpriv.empty()) return {};
    all = {setpriv, "--reuid=nobody", "--regid=nogroup", "--clear-groups", program};
  }
  all.insert(all.end(), args.begin(), args.end());
  return all;
}

Finished RunProgramUnprivileged(const std::string& program, const std::vector<std::string>& args) {
  const std::vector<std::string> command = UnprivilegedCommand(program, args);
  // An empty command has no front(), so this returns before anything is started.
  if (command.empty()) return {-1, "", "setpriv (util-linux) is needed to drop root"};
  return RunProgram(command.front(), {command.begin() + 1, command.end()});
}

int LineCount(const std::string& text) {
  // A last line without a newline is not counted: "a\nb" gives 1.
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace cli_test
