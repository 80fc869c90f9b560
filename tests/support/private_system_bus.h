// A system bus of the test's own: a dbus-daemon with its own configuration, listening on a
// socket in a scratch folder, named by DBUS_SYSTEM_BUS_ADDRESS for this process and the
// programs it starts; optionally with the logind stand-in (tools/logind-standin) owning
// org.freedesktop.login1 and recording the inhibitor calls. Both processes end with the object.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"

namespace test_support {

// One Inhibit call as the stand-in recorded it.
struct InhibitCall {
  int number = 0;
  std::string what, who, why, mode;
  bool released = false;
  int inhibits_before_release = 0;  // calls recorded before its release
};

// What a writer asks of logind: sleep and shutdown blocked (not merely delayed).
inline bool BlocksSleepAndShutdown(const InhibitCall& call) {
  return call.what == "sleep:shutdown" && call.mode == "block";
}

class PrivateSystemBus {
 public:
  // With `logind`, the stand-in at `standin` (its program) serves on the bus.
  explicit PrivateSystemBus(bool logind, const std::string& standin = TBF_LOGIND_STANDIN) {
    const std::string socket = folder_.File("system_bus_socket");
    address_ = "unix:path=" + socket;
    const std::string config = folder_.File("bus.conf");
    std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus "
                             "Configuration 1.0//EN\"\n"
                             " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                             "<busconfig>\n"
                             "  <listen>"
                          << address_
                          << "</listen>\n"
                             "  <auth>EXTERNAL</auth>\n"
                             "  <policy context=\"default\">\n"
                             "    <allow user=\"*\"/>\n"
                             "    <allow own=\"*\"/>\n"
                             "    <allow send_destination=\"*\"/>\n"
                             "    <allow receive_sender=\"*\"/>\n"
                             "  </policy>\n"
                             "</busconfig>\n";
    // The daemon prints its address once it listens; the socket file alone appears at bind,
    // before a client can connect.
    daemon_ = Start({"/usr/bin/dbus-daemon", "--nofork", "--nopidfile", "--print-address=1",
                     "--config-file=" + config});
    const std::string daemon_log = folder_.File("dbus-daemon.log");
    started_ = WaitUntil([&] {
      std::ifstream in(daemon_log);
      std::string line;
      return std::getline(in, line) && line.rfind(address_, 0) == 0;
    });
    setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
    if (logind) {
      record_ = folder_.File("inhibit.record");
      standin_ = Start({standin, address_, record_});
      started_ = started_ && WaitUntil([&] {
                   const std::vector<std::string> lines = Lines();
                   return !lines.empty() && lines[0] == "ready";
                 });
    }
  }
  ~PrivateSystemBus() {
    Stop(standin_);
    Stop(daemon_);
    unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
  }
  PrivateSystemBus(const PrivateSystemBus&) = delete;
  PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

  // The bus (and the stand-in, when asked for) came up.
  bool Started() const { return started_; }
  const std::string& Address() const { return address_; }

  // The Inhibit calls recorded so far, in order, with whether each has been released.
  std::vector<InhibitCall> Calls() const {
    std::vector<InhibitCall> calls;
    for (const std::string& line : Lines()) {
      std::vector<std::string> fields;
      std::stringstream in(line);
      for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
      if (fields.size() == 6 && fields[0] == "inhibit") {
        calls.push_back(
            {std::stoi(fields[1]), fields[2], fields[3], fields[4], fields[5], false, 0});
      } else if (fields.size() == 2 && fields[0] == "release") {
        for (InhibitCall& call : calls) {
          if (call.number != std::stoi(fields[1])) continue;
          call.released = true;
          call.inhibits_before_release = static_cast<int>(calls.size());
        }
      }
    }
    return calls;
  }
  // Waits until every recorded call has been released; false after a generous bound.
  bool WaitAllReleased() const {
    return WaitUntil([&] {
      for (const InhibitCall& call : Calls()) {
        if (!call.released) return false;
      }
      return true;
    });
  }

 private:
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Starts a program with its output in a log file of the scratch folder.
  pid_t Start(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string log =
        folder_.File(std::filesystem::path(args[0]).filename().string() + ".log");
    const pid_t pid = fork();
    if (pid == 0) {
      // Only async-signal-safe calls until exec: the test process has threads.
      const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
      if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
      }
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }
  static void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  // Polls `done` for up to 30 seconds.
  static bool WaitUntil(const std::function<bool()>& done) {
    for (int k = 0; k < 3000; ++k) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  ScratchFolder folder_;
  std::string address_;
  std::string record_;
  pid_t daemon_ = -1;
  pid_t standin_ = -1;
  bool started_ = false;
};

}  // namespace test_support
