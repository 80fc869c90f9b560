// tbf-logind-standin ADDRESS RECORD: stands in for logind on the bus at ADDRESS. It owns
// org.freedesktop.login1 and answers org.freedesktop.login1.Manager.Inhibit(ssss) with the write
// end of a new pipe, as logind does, keeping the read end: when every copy of the write end is
// closed, the inhibitor is released. RECORD gets one line per event, tab-separated and flushed at
// once: "ready" when the name is owned, "inhibit N WHAT WHO WHY MODE" for each call (N counting
// from 1) and "release N" when inhibitor N is let go. Ends on SIGTERM or when the bus goes.
#include <fcntl.h>
#include <poll.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct Inhibitor {
  int number;
  int read_end;
};

struct Standin {
  FILE* record = nullptr;
  int calls = 0;
  std::vector<Inhibitor> held;

  void Line(const std::string& line) {
    std::fprintf(record, "%s\n", line.c_str());
    std::fflush(record);
  }
};

volatile std::sig_atomic_t g_stop = 0;

void OnTerm(int) {
  g_stop = 1;
}

int OnInhibit(sd_bus_message* call, void* userdata, sd_bus_error* error) {
  auto& standin = *static_cast<Standin*>(userdata);
  const char* what = nullptr;
  const char* who = nullptr;
  const char* why = nullptr;
  const char* mode = nullptr;
  const int read = sd_bus_message_read(call, "ssss", &what, &who, &why, &mode);
  if (read < 0) return read;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    return sd_bus_error_set(error, SD_BUS_ERROR_FAILED, "no pipe");
  }
  const int number = ++standin.calls;
  standin.held.push_back({number, ends[0]});
  standin.Line("inhibit\t" + std::to_string(number) + "\t" + what + "\t" + who + "\t" + why + "\t" +
               mode);
  // The answer carries its own copy of the write end.
  const int replied = sd_bus_reply_method_return(call, "h", ends[1]);
  close(ends[1]);
  return replied;
}

const sd_bus_vtable kManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "ssss", "h", OnInhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

// Releases the inhibitors whose write ends are all closed.
void NoteReleases(Standin& standin, const std::vector<pollfd>& polled) {
  for (std::size_t k = 1; k < polled.size(); ++k) {
    if ((polled[k].revents & (POLLHUP | POLLERR)) == 0) continue;
    for (auto it = standin.held.begin(); it != standin.held.end(); ++it) {
      if (it->read_end != polled[k].fd) continue;
      standin.Line("release\t" + std::to_string(it->number));
      close(it->read_end);
      standin.held.erase(it);
      break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: tbf-logind-standin ADDRESS RECORD\n", stderr);
    return 2;
  }
  std::signal(SIGTERM, OnTerm);
  Standin standin;
  standin.record = std::fopen(argv[2], "a");
  if (standin.record == nullptr) {
    std::perror(argv[2]);
    return 1;
  }
  sd_bus* bus = nullptr;
  sd_bus_slot* slot = nullptr;
  if (sd_bus_new(&bus) < 0 || sd_bus_set_address(bus, argv[1]) < 0 ||
      sd_bus_set_bus_client(bus, 1) < 0 || sd_bus_start(bus) < 0 ||
      sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/login1",
                               "org.freedesktop.login1.Manager", kManager, &standin) < 0 ||
      sd_bus_request_name(bus, "org.freedesktop.login1", 0) < 0) {
    std::fprintf(stderr, "tbf-logind-standin: cannot serve on %s\n", argv[1]);
    return 1;
  }
  standin.Line("ready");
  while (g_stop == 0) {
    int processed = 0;
    while ((processed = sd_bus_process(bus, nullptr)) > 0) {
    }
    if (processed < 0) break;  // the bus went away
    std::vector<pollfd> polled = {
        {sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0}};
    for (const Inhibitor& inhibitor : standin.held) polled.push_back({inhibitor.read_end, 0, 0});
    int timeout_ms = 200;  // SIGTERM is noticed between polls
    uint64_t wake_us = 0;  // CLOCK_MONOTONIC
    if (sd_bus_get_timeout(bus, &wake_us) > 0 && wake_us != UINT64_MAX) {
      timespec now{};
      clock_gettime(CLOCK_MONOTONIC, &now);
      const uint64_t now_us = static_cast<uint64_t>(now.tv_sec) * 1'000'000u +
                              static_cast<uint64_t>(now.tv_nsec) / 1000u;
      const uint64_t left_ms = wake_us > now_us ? (wake_us - now_us) / 1000u : 0u;
      if (left_ms < static_cast<uint64_t>(timeout_ms)) timeout_ms = static_cast<int>(left_ms);
    }
    if (poll(polled.data(), polled.size(), timeout_ms) < 0) continue;
    NoteReleases(standin, polled);
  }
  sd_bus_slot_unref(slot);
  sd_bus_flush_close_unref(bus);
  std::fclose(standin.record);
  return 0;
}
