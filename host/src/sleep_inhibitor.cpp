#include "host/sleep_inhibitor.h"

#include <fcntl.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <cstdint>

namespace host {
namespace {

constexpr char kLogind[] = "org.freedesktop.login1";
constexpr char kLogindPath[] = "/org/freedesktop/login1";
constexpr char kManager[] = "org.freedesktop.login1.Manager";
// A logind that does not answer must not hold up the write for long.
constexpr uint64_t kCallTimeoutUs = 5'000'000;

// The inhibitor's descriptor, duplicated out of logind's answer; -1 when there is none.
int Inhibit(const std::string& who, const std::string& why) {
  sd_bus* bus = nullptr;
  if (sd_bus_open_system(&bus) < 0) return -1;
  sd_bus_message* call = nullptr;
  sd_bus_message* reply = nullptr;
  sd_bus_error error{};  // SD_BUS_ERROR_NULL, which is a C compound literal
  int fd = -1;
  if (sd_bus_message_new_method_call(bus, &call, kLogind, kLogindPath, kManager, "Inhibit") >= 0 &&
      sd_bus_message_append(call, "ssss", "sleep:shutdown", who.c_str(), why.c_str(), "block") >=
          0 &&
      sd_bus_call(bus, call, kCallTimeoutUs, &error, &reply) >= 0) {
    int granted = -1;
    if (sd_bus_message_read(reply, "h", &granted) >= 0 && granted >= 0) {
      // The answer owns its descriptor.
      fd = fcntl(granted, F_DUPFD_CLOEXEC, 3);
    }
  }
  sd_bus_error_free(&error);
  sd_bus_message_unref(reply);
  sd_bus_message_unref(call);
  sd_bus_flush_close_unref(bus);
  return fd;
}

}  // namespace

SleepInhibitor::SleepInhibitor(const std::string& who, const std::string& why)
    : fd_(Inhibit(who, why)) {}

SleepInhibitor::~SleepInhibitor() {
  if (fd_ >= 0) close(fd_);
}

std::string InhibitorWho(const std::string& program_and_version) {
  return program_and_version.substr(0, program_and_version.find(' '));
}

}  // namespace host
