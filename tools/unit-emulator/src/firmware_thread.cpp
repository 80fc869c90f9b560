#include "firmware_thread.h"

#include <sys/resource.h>
#include <unistd.h>

namespace tools::unit_emulator {

namespace {

// Far enough ahead of ordinary work that a waking unit gets a processor at once, without the
// real-time classes, which a busy loop of ours could use to starve the machine.
constexpr int kFirmwareNice = -15;

}  // namespace

void RunAheadOfOtherWork() {
  // On Linux the nice value belongs to the thread named by its id. Refused without the right:
  // nothing to do.
  [[maybe_unused]] const int refused =
      setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kFirmwareNice);
}

}  // namespace tools::unit_emulator
