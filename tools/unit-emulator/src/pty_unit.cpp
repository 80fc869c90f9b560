/*
 * Runs a pseudo-terminal whose slave side the host opens, with one I/O thread carrying bytes
 * between the master side and a behaviour. Host bytes are recorded and handed to the behaviour at
 * once, or passed through a link model that decides when they arrive. Send queues answers directly
 * or through the same model, and the thread writes them as the master accepts them. One mutex
 * guards the queues, the model and the vanish state; Run calls the behaviour without holding it,
 * since callbacks may call back in. Other threads change state under the mutex, then signal an
 * eventfd to interrupt the thread's wait.
 */
#include "unit_emulator/pty_unit.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "firmware_thread.h"
#include "line_speed.h"

namespace tools::unit_emulator {

namespace {

constexpr size_t kReadBlock = 65536;
constexpr size_t kWriteBlock = 65536;
// Upper limit on the wait in Run when the behaviour watches the line, so that a speed change
// without any data is still noticed.
constexpr int kLinePollMs = 2;

// Call it directly after the failing call. Where descriptors must be closed first, the constructor
// saves errno itself, because close can overwrite it.
[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

// A constructor that throws gets no destructor call, so each failure path closes what it has
// opened. The thread starts last because Run uses the descriptors and packet_mode_ from its first
// pass.
PtyUnit::PtyUnit(std::shared_ptr<UnitBehaviour> behaviour, LinkSettings link)
    : behaviour_(std::move(behaviour)) {
  // With kPty the model stays null, which the other methods take to mean no pacing.
  if (link.kind != LinkKind::kPty) {
    link_model_ = std::make_unique<LinkModel>(link, std::chrono::steady_clock::now());
  }
  master_fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_fd_ < 0) ThrowErrno("posix_openpt");
  std::array<char, 128> name{};
  if (grantpt(master_fd_) != 0 || unlockpt(master_fd_) != 0 ||
      ptsname_r(master_fd_, name.data(), name.size()) != 0) {
    const int saved = errno;
    close(master_fd_);
    throw std::system_error(saved, std::generic_category(), "pseudo-terminal slave");
  }
  slave_path_ = name.data();
  // Our own hold on the slave keeps the master from reporting a hang-up whenever the host
  // closes its end; the host can close and open again as with a real cable-connected unit.
  keeper_fd_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Non-blocking at both ends: neither Wake nor the read in Run can stall on the counter. The
  // master is made non-blocking below because Run writes to it while holding the mutex, and a full
  // terminal queue would otherwise block the other callers too.
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (keeper_fd_ < 0 || wake_fd_ < 0 ||
      fcntl(master_fd_, F_SETFL, fcntl(master_fd_, F_GETFL) | O_NONBLOCK) != 0) {
    const int saved = errno;
    CloseMaster();
    if (wake_fd_ >= 0) close(wake_fd_);
    throw std::system_error(saved, std::generic_category(), "pseudo-terminal set-up");
  }
  // Packet mode tells a behaviour that watches the line when the host flushes its buffers.
  if (behaviour_ && behaviour_->WatchesLine()) {
    int on = 1;
    // If the request fails, packet_mode_ stays false and Run treats the first byte read as data,
    // not as a status.
    packet_mode_ = ioctl(master_fd_, TIOCPKT, &on) == 0;
  }
  io_thread_ = std::thread([this] { Run(); });
}

// Vanish joins the thread before wake_fd_ is closed, as Run still polls it until then. Destroy the
// unit from another thread: on the I/O thread Vanish skips the join, and destroying a joinable
// std::thread terminates the program.
PtyUnit::~PtyUnit() {
  Vanish();
  close(wake_fd_);
}

// Bytes sent once a vanish is requested are dropped silently. The wake is needed because the
// thread may be waiting without POLLOUT, or for a later link event than the one just created.
void PtyUnit::Send(std::span<const uint8_t> bytes) {
  {
    std::lock_guard lock(mutex_);
    if (vanished_ || vanish_requested_) return;
    if (link_model_) {
      const std::optional<LineSettings> line = ReadSlaveLineSettings(master_fd_);
      link_model_->UnitSent(bytes, std::chrono::steady_clock::now(), line ? line->rate : 0);
    } else {
      outgoing_.insert(outgoing_.end(), bytes.begin(), bytes.end());
    }
  }
  Wake();
}

void PtyUnit::Spend(std::chrono::microseconds time) {
  std::lock_guard lock(mutex_);
  if (link_model_) link_model_->UnitBusy(time, std::chrono::steady_clock::now());
}

size_t PtyUnit::LateLineEnds() const {
  std::lock_guard lock(mutex_);
  return link_model_ ? link_model_->LateLineEnds() : 0;
}

// Only asks; the I/O thread closes the descriptors itself, so none is closed while it is polling.
// Called from another thread, it returns after the loop has ended. A second call finds nothing to
// join.
void PtyUnit::Vanish() {
  {
    std::lock_guard lock(mutex_);
    vanish_requested_ = true;
  }
  Wake();
  // A behaviour may pull the plug from the I/O thread itself; the loop then ends on its own.
  if (io_thread_.joinable() && io_thread_.get_id() != std::this_thread::get_id()) {
    io_thread_.join();
  }
}

// A later call replaces the earlier time. Without the wake, a thread already waiting with no limit
// would not learn of the deadline.
void PtyUnit::VanishAfter(std::chrono::milliseconds delay) {
  {
    std::lock_guard lock(mutex_);
    vanish_at_ = std::chrono::steady_clock::now() + delay;
  }
  Wake();
}

bool PtyUnit::Present() const {
  std::lock_guard lock(mutex_);
  return !vanished_;
}

// The vanished test comes first because master_fd_ is -1 by then.
std::optional<LineSettings> PtyUnit::Line() const {
  std::lock_guard lock(mutex_);
  if (vanished_) return std::nullopt;
  if (delivering_line_) return delivering_line_;
  return ReadSlaveLineSettings(master_fd_);
}

std::vector<uint8_t> PtyUnit::Received() const {
  std::lock_guard lock(mutex_);
  return received_.Entries();
}

bool PtyUnit::WaitForReceived(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return received_.Total() >= count; });
}

// A vanish ends the wait early but counts as a failure, even though it leaves the outgoing queue
// empty.
bool PtyUnit::WaitUntilSent(std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  const auto sent = [&] {
    return outgoing_pos_ == outgoing_.size() && (!link_model_ || link_model_->HostSideIdle());
  };
  changed_.wait_for(lock, timeout, [&] { return vanished_ || sent(); });
  return !vanished_ && sent();
}

// Goes further than WaitUntilSent: the host must also have read everything from its queue. The
// queue is checked at least once, even if the pause has used up the deadline. The lock around the
// ioctl keeps the I/O thread from closing keeper_fd_ meanwhile.
bool PtyUnit::WaitUntilDelivered(std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  if (!WaitUntilSent(timeout)) return false;
  // The kernel hands written bytes to the other side's queue a little later, not at once.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (vanished_) return false;
      int waiting = 0;
      // Our own hold on the slave shares its input queue with the host's descriptor.
      if (ioctl(keeper_fd_, FIONREAD, &waiting) != 0 || waiting == 0) return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void PtyUnit::Wake() const {
  const uint64_t one = 1;
  // A full counter already means "wake up"; nothing to do on failure.
  [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
}

// The -1 marks prevent a second close, which could hit an unrelated descriptor that has since
// received the same number.
void PtyUnit::CloseMaster() {
  if (keeper_fd_ >= 0) close(keeper_fd_);
  if (master_fd_ >= 0) close(master_fd_);
  keeper_fd_ = -1;
  master_fd_ = -1;
}

// Each pass takes what is due under the lock, calls the behaviour, waits, then reads and writes.
// Only this thread closes the master once it runs, so it may use master_fd_ without the lock.
void PtyUnit::Run() {
  RunAheadOfOtherWork();
  std::vector<uint8_t> block(kReadBlock);
  const bool watches_line = behaviour_ && behaviour_->WatchesLine();
  std::optional<LineSettings> last_line;
  for (;;) {
    bool wants_out = false;
    int timeout_ms = -1;
    std::vector<LinkModel::ForUnit> for_unit;
    std::optional<std::chrono::steady_clock::time_point> link_event;
    {
      std::lock_guard lock(mutex_);
      const auto now = std::chrono::steady_clock::now();
      if (link_model_ && !vanish_requested_) {
        link_model_->TakeForHost(now, outgoing_);
        for_unit = link_model_->TakeForUnit(now);
        link_event = link_model_->NextEvent();
        changed_.notify_all();
      }
      if (vanish_requested_ || (vanish_at_ && now >= *vanish_at_)) {
        CloseMaster();
        if (link_model_) link_model_->Drop();
        vanished_ = true;
        outgoing_.clear();
        outgoing_pos_ = 0;
        changed_.notify_all();
        return;
      }
      wants_out = outgoing_pos_ < outgoing_.size();
      if (vanish_at_) {
        // Rounded up: with 0.4 ms left, rounding down would give a timeout of 0 and spin until the
        // deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*vanish_at_ - now).count();
        timeout_ms = static_cast<int>(std::min<int64_t>(left, INT_MAX));
      }
    }
    if (watches_line) {
      // Negative means no limit, so it needs its own case: the minimum of -1 and 2 would be -1.
      timeout_ms = timeout_ms < 0 ? kLinePollMs : std::min(timeout_ms, kLinePollMs);
      const std::optional<LineSettings> line = ReadSlaveLineSettings(master_fd_);
      if (line && (!last_line || line->rate != last_line->rate ||
                   line->arbitrary_rate != last_line->arbitrary_rate)) {
        last_line = line;
        behaviour_->OnLineChanged(*line, *this);
      }
      behaviour_->OnIdle(*this);
    }
    // The behaviour may have answered or pulled the plug during delivery, so wants_out and the
    // timeout are stale and the pass starts over before any wait.
    if (!for_unit.empty()) {
      DeliverToUnit(for_unit);
      continue;
    }
    std::array<pollfd, 2> fds{
        {{master_fd_, static_cast<short>(POLLIN | (wants_out ? POLLOUT : 0)), 0},
         {wake_fd_, POLLIN, 0}}};
    if (WaitForEvents(fds.data(), fds.size(), timeout_ms, link_event) < 0) continue;
    if ((fds[1].revents & POLLIN) != 0) {
      // Reading resets the counter, so several wakes cost one pass; left unread, it would make
      // every later wait return at once.
      uint64_t count = 0;
      [[maybe_unused]] const ssize_t n = read(wake_fd_, &count, sizeof count);
    }
    if ((fds[0].revents & POLLIN) != 0) {
      const ssize_t n = read(master_fd_, block.data(), block.size());
      std::span<const uint8_t> heard(block.data(), n > 0 ? static_cast<size_t>(n) : 0);
      if (packet_mode_ && !heard.empty()) {
        // In packet mode each read starts with a status byte: 5 bytes read are 1 of status and 4
        // of data. A status other than zero comes alone, leaving nothing to deliver.
        const uint8_t status = heard[0];
        heard = heard.subspan(1);
        if ((status & (TIOCPKT_FLUSHREAD | TIOCPKT_FLUSHWRITE)) != 0 && behaviour_) {
          behaviour_->OnHostFlushed(*this);
        }
      }
      if (!heard.empty()) {
        // With a link model the bytes reach the behaviour in a later pass, through TakeForUnit.
        // Otherwise OnReceived is called after the lock is released, because Send and Line lock
        // the same mutex.
        bool carried = false;
        {
          std::lock_guard lock(mutex_);
          received_.Add(heard.begin(), heard.end());
          changed_.notify_all();
          if (link_model_) {
            const std::optional<LineSettings> line = ReadSlaveLineSettings(master_fd_);
            link_model_->HostWrote(heard, std::chrono::steady_clock::now(), line ? line->rate : 0);
            carried = true;
          }
        }
        if (behaviour_ && !carried) behaviour_->OnReceived(heard, *this);
      }
    }
    if ((fds[0].revents & POLLOUT) != 0) {
      std::lock_guard lock(mutex_);
      // The terminal may take only part. Of 100000 bytes at most 65536 go now, and outgoing_pos_
      // marks where the next pass resumes. A failed write leaves the position unchanged, so the
      // same bytes are tried again.
      const size_t left = outgoing_.size() - outgoing_pos_;
      const ssize_t n =
          write(master_fd_, outgoing_.data() + outgoing_pos_, std::min(left, kWriteBlock));
      if (n > 0) outgoing_pos_ += static_cast<size_t>(n);
      if (outgoing_pos_ == outgoing_.size()) {
        outgoing_.clear();
        outgoing_pos_ = 0;
      }
      changed_.notify_all();
    }
  }
}

}  // namespace tools::unit_emulator
