// The pseudo-terminal's I/O loop with a link model: blocks the bridge has carried reach the
// behaviour with the line speed they were written at, and the loop wakes when the model's next
// bytes are due, with sub-millisecond precision.
#include <poll.h>

#include <algorithm>
#include <climits>
#include <ctime>

#include "line_speed.h"
#include "unit_emulator/pty_unit.h"

namespace tools::unit_emulator {

void PtyUnit::DeliverToUnit(std::vector<LinkModel::ForUnit>& blocks) {
  for (LinkModel::ForUnit& block : blocks) {
    {
      std::lock_guard lock(mutex_);
      if (vanished_ || vanish_requested_) return;
      // The unit heard these bytes at the speed they were sent, not at the host's speed now.
      delivering_line_ = LineSettings{block.rate, false};
    }
    if (behaviour_) behaviour_->OnReceived(block.bytes, *this);
    std::lock_guard lock(mutex_);
    delivering_line_.reset();
  }
}

int PtyUnit::WaitForEvents(pollfd* fds, size_t count, int timeout_ms,
                           std::optional<std::chrono::steady_clock::time_point> link_event) {
  std::optional<std::chrono::nanoseconds> wait;
  if (timeout_ms >= 0) wait = std::chrono::milliseconds(timeout_ms);
  if (link_event) {
    const auto until =
        std::max(std::chrono::nanoseconds(0), std::chrono::ceil<std::chrono::nanoseconds>(
                                                  *link_event - std::chrono::steady_clock::now()));
    wait = wait ? std::min(*wait, until) : until;
  }
  if (!wait) return ppoll(fds, count, nullptr, nullptr);
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(*wait);
  const timespec limit{static_cast<time_t>(std::min<int64_t>(seconds.count(), INT_MAX)),
                       static_cast<long>((*wait - seconds).count())};
  return ppoll(fds, count, &limit, nullptr);
}

}  // namespace tools::unit_emulator
