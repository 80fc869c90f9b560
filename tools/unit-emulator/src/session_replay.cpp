#include "unit_emulator/session_replay.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <optional>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "firmware_thread.h"
#include "line_speed.h"

namespace tools::unit_emulator {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadBlock = 65536;
constexpr int kWaitSliceMs = 50;
// Without a host on the slave side the master reports a hang-up at once; look again this often.
constexpr int kHangUpPollMs = 2;
// A speed the host has set shows on the slave side soon after its flush is seen.
constexpr auto kSpeedSettle = std::chrono::milliseconds(1000);
constexpr int64_t kLongestGapUs = int64_t{86400} * 1000000;

bool IsFlushEvent(TraceEventKind kind) {
  return kind == TraceEventKind::kOpen || kind == TraceEventKind::kSpeed ||
         kind == TraceEventKind::kClear;
}

std::string ByteText(uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 0x0F];
}

std::string Where(const TraceEvent& e) {
  return "event " + std::to_string(e.number) + " (line " + std::to_string(e.line) + ", " +
         TraceEventName(e.kind) + ")";
}

}  // namespace

class SessionReplay::Player {
 public:
  Player(const SessionTrace& trace, const ReplayOptions& options, int master_fd,
         const std::atomic<bool>& stop)
      : events_(trace.events), options_(options), fd_(master_fd), stop_(stop) {}

  ReplayResult Run() {
    last_activity_ = Clock::now();
    anchor_real_ = Clock::now();
    while (i_ < events_.size()) {
      if (stop_) return {ReplayOutcome::kStopped, "stopped at " + Where(events_[i_])};
      std::optional<ReplayResult> result = Step(events_[i_]);
      if (result) return *result;
    }
    // The trace is done: anything more from the host is a difference; else wait for its close.
    for (;;) {
      if (!host_.empty()) {
        return {ReplayOutcome::kDifference, "after the last event the host sent " +
                                                ByteText(host_.front()) + ", the trace nothing"};
      }
      if (!host_open_ && seen_host_) {
        std::string done = "replay complete";
        if (repeats_ > 0) {
          done += "; the host asked again " + std::to_string(repeats_) +
                  (repeats_ == 1 ? " time" : " times") + " for an answer that came late";
        }
        return {ReplayOutcome::kCompleted, done};
      }
      if (std::optional<ReplayResult> quiet = Wait(nullptr)) return *quiet;
    }
  }

 private:
  // One attempt at the current event; advances i_ when it is done, else waits a little.
  std::optional<ReplayResult> Step(const TraceEvent& e) {
    switch (e.kind) {
      case TraceEventKind::kTimeouts:
        Advance(e);
        return std::nullopt;
      case TraceEventKind::kWrite: {
        while (!host_.empty() && offset_ < e.bytes.size()) {
          const uint8_t got = host_.front();
          if (got != e.bytes[offset_] && NextIsFlush() && NextWriteStartsWith(got)) {
            // The host's flush right after this write took the rest of it off the line (a
            // pseudo-terminal drops what the other side has not read yet), and its notice
            // merged with the one before: the host is already at its next write.
            Advance(e);
            merged_flush_ = true;
            return std::nullopt;
          }
          // Played again from the repeated write, which `got` goes on matching.
          if (got != e.bytes[offset_] && AskedAgain(got)) return std::nullopt;
          if (got != e.bytes[offset_]) {
            return ReplayResult{ReplayOutcome::kDifference,
                                Where(e) + ": offset " + std::to_string(offset_) + ": expected " +
                                    ByteText(e.bytes[offset_]) + ", the host sent " +
                                    ByteText(got)};
          }
          host_.pop_front();
          ++offset_;
        }
        if (offset_ == e.bytes.size()) {
          Advance(e);
          return std::nullopt;
        }
        // The host discarded its own write before the line took it all, as it did when
        // recorded: a pseudo-terminal drops what the other side has not read yet.
        if (flushes_ > 0 && NextIsFlush()) {
          // The master reads a flush notice before the data queued ahead of it: what is still
          // there was not discarded, so it is taken in before the write is given up. One flush
          // of both directions can reach the master as two notices (input, then output), so
          // everything the master holds now is read, not only the next packet.
          const size_t had = host_.size();
          while (Pump(0)) {
          }
          if (host_.size() > had) return std::nullopt;
          Advance(e);
          return std::nullopt;
        }
        return Wait(&e);
      }
      case TraceEventKind::kRead:
        if (options_.real_time) {
          // A damaged trace may hold any gap; a day is more than any session waits.
          const Clock::time_point due = anchor_real_ + std::chrono::microseconds(std::min(
                                                           e.time_us - anchor_us_, kLongestGapUs));
          while (Clock::now() < due) {
            if (stop_) return std::nullopt;
            Pump(static_cast<int>(std::clamp<int64_t>(
                std::chrono::ceil<std::chrono::milliseconds>(due - Clock::now()).count(), 0,
                kWaitSliceMs)));
          }
        }
        if (std::optional<ReplayResult> quiet = Send(e)) return quiet;
        Advance(e);
        return std::nullopt;
      case TraceEventKind::kOpen:
      case TraceEventKind::kSpeed:
      case TraceEventKind::kClear:
        if (merged_flush_) {
          // Already passed: see the write before.
        } else if (flushes_ > 0) {
          --flushes_;
        } else if (host_.empty()) {
          return Wait(&e);
        }
        // Otherwise the host's bytes came after a flush whose notice merged with an earlier one.
        if (e.kind != TraceEventKind::kClear) {
          if (std::optional<ReplayResult> differs = CheckSpeed(e)) return differs;
        }
        Advance(e);
        return std::nullopt;
      case TraceEventKind::kClose:
        // Only the last close is waited for: a host that opens again is met at its open.
        if (LaterOpen() || (seen_host_ && !host_open_)) {
          Advance(e);
          return std::nullopt;
        }
        return Wait(&e);
      case TraceEventKind::kGone:
        return ReplayResult{ReplayOutcome::kCompleted,
                            "replay complete: the unit vanished at " + Where(e) + " as recorded"};
    }
    return std::nullopt;
  }

  void Advance(const TraceEvent& e) {
    if (e.kind == TraceEventKind::kWrite || e.kind == TraceEventKind::kRead) merged_flush_ = false;
    ++i_;
    offset_ = 0;
    anchor_real_ = Clock::now();
    anchor_us_ = e.time_us;
    last_activity_ = Clock::now();
  }

  bool NextIsFlush() const {
    for (size_t k = i_ + 1; k < events_.size(); ++k) {
      if (events_[k].kind == TraceEventKind::kTimeouts) continue;
      return IsFlushEvent(events_[k].kind);
    }
    return false;
  }

  // Whether the first write after the flushes that follow the current event begins with `byte`.
  bool NextWriteStartsWith(uint8_t byte) const {
    for (size_t k = i_ + 1; k < events_.size(); ++k) {
      const TraceEvent& next = events_[k];
      if (next.kind == TraceEventKind::kWrite) return next.bytes.front() == byte;
      if (!IsFlushEvent(next.kind) && next.kind != TraceEventKind::kTimeouts) return false;
    }
    return false;
  }

  // The host cleared its line and sent its last command again: the recorded answer reached it
  // after its read allowance (this replay was not given a processor in time), so it asked once
  // more, as it would a unit whose answer was lost. The command's exchange is played again from
  // its write, as the unit would answer it again; `got` is the host's byte at offset_ of the
  // current write. A command that was never answered, or bytes that are not a repeat, are a
  // difference as before.
  bool AskedAgain(uint8_t got) {
    std::optional<size_t> last_write;
    bool answered = false;
    bool cleared = false;
    for (size_t k = i_; k-- > 0;) {
      const TraceEventKind kind = events_[k].kind;
      if (kind == TraceEventKind::kWrite) {
        last_write = k;
        break;
      }
      if (kind == TraceEventKind::kRead) answered = true;
      if (IsFlushEvent(kind) && !answered) cleared = true;
    }
    if (!last_write || !answered || !cleared) return false;
    const std::vector<uint8_t>& asked = events_[*last_write].bytes;
    const std::vector<uint8_t>& expected = events_[i_].bytes;
    if (asked.size() <= offset_ || asked[offset_] != got ||
        !std::equal(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(offset_),
                    asked.begin())) {
      return false;
    }
    i_ = *last_write;
    // The flushes the host made before asking again belong to the exchange it gave up.
    flushes_ = 0;
    merged_flush_ = false;
    ++repeats_;
    last_activity_ = Clock::now();
    return true;
  }

  bool LaterOpen() const {
    for (size_t k = i_ + 1; k < events_.size(); ++k) {
      if (events_[k].kind == TraceEventKind::kOpen) return true;
    }
    return false;
  }

  // The host's speed at an open or speed event. It may already have gone on to the next speed
  // of the trace before the line was looked at.
  std::optional<ReplayResult> CheckSpeed(const TraceEvent& e) {
    std::vector<uint32_t> allowed{e.baud};
    for (size_t k = i_ + 1; k < events_.size(); ++k) {
      const TraceEventKind kind = events_[k].kind;
      if (kind == TraceEventKind::kWrite || kind == TraceEventKind::kRead) break;
      if (kind == TraceEventKind::kOpen || kind == TraceEventKind::kSpeed) {
        allowed.push_back(events_[k].baud);
      }
    }
    const Clock::time_point deadline = Clock::now() + kSpeedSettle;
    uint32_t seen = 0;
    for (;;) {
      const std::optional<LineSettings> line = ReadSlaveLineSettings(fd_);
      seen = line ? line->rate : 0;
      if (std::find(allowed.begin(), allowed.end(), seen) != allowed.end()) return std::nullopt;
      if (Clock::now() >= deadline || stop_) break;
      Pump(kHangUpPollMs);
    }
    return ReplayResult{ReplayOutcome::kDifference,
                        Where(e) + ": the host's line is at " + std::to_string(seen) +
                            " baud, the trace has " + std::to_string(e.baud)};
  }

  // Sends a recorded answer, taking in what the host sends meanwhile.
  std::optional<ReplayResult> Send(const TraceEvent& e) {
    size_t sent = 0;
    while (sent < e.bytes.size()) {
      const ssize_t n = write(fd_, e.bytes.data() + sent, e.bytes.size() - sent);
      if (n > 0) {
        sent += static_cast<size_t>(n);
        last_activity_ = Clock::now();
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return std::nullopt;  // nobody listens
      if (stop_) return std::nullopt;
      if (Clock::now() - last_activity_ > options_.quiet_limit) return Quiet(&e);
      pollfd fds{fd_, static_cast<short>(POLLIN | POLLOUT), 0};
      if (poll(&fds, 1, kWaitSliceMs) > 0 && (fds.revents & POLLIN) != 0) Pump(0);
    }
    return std::nullopt;
  }

  std::optional<ReplayResult> Wait(const TraceEvent* e) {
    if (Clock::now() - last_activity_ > options_.quiet_limit) return Quiet(e);
    Pump(kWaitSliceMs);
    return std::nullopt;
  }

  ReplayResult Quiet(const TraceEvent* e) const {
    const std::string limit = std::to_string(options_.quiet_limit.count()) + " ms";
    if (e == nullptr) {
      return {ReplayOutcome::kHostQuiet,
              "the trace has ended but the host did not close the port within " + limit};
    }
    std::string what = "the host did nothing for " + limit + " at " + Where(*e);
    if (e->kind == TraceEventKind::kWrite) {
      what += ": expected " + ByteText(e->bytes[offset_]) + " at offset " + std::to_string(offset_);
    }
    return {ReplayOutcome::kHostQuiet, what};
  }

  // Takes in what the host sent: data, and notices of its input flushes (packet mode). True when
  // a packet was read.
  bool Pump(int timeout_ms) {
    pollfd fds{fd_, POLLIN, 0};
    const int ready = poll(&fds, 1, timeout_ms);
    if (ready < 0) return false;
    bool took = false;
    const bool hung_up = (fds.revents & POLLHUP) != 0;
    if ((fds.revents & POLLIN) != 0) {
      const ssize_t n = read(fd_, block_.data(), block_.size());
      if (n > 0) {
        took = true;
        const uint8_t status = block_[0];
        if (status == TIOCPKT_DATA) {
          host_.insert(host_.end(), block_.begin() + 1, block_.begin() + n);
        } else if ((status & TIOCPKT_FLUSHREAD) != 0) {
          ++flushes_;
        }
        last_activity_ = Clock::now();
      }
    }
    if (!hung_up) seen_host_ = true;
    if (host_open_ != !hung_up) last_activity_ = Clock::now();
    host_open_ = !hung_up;
    if (hung_up && (fds.revents & POLLIN) == 0 && timeout_ms > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeout_ms, kHangUpPollMs)));
    }
    return took;
  }

  const std::vector<TraceEvent>& events_;
  const ReplayOptions& options_;
  const int fd_;
  const std::atomic<bool>& stop_;
  std::array<uint8_t, kReadBlock> block_{};
  size_t i_ = 0;
  size_t offset_ = 0;  // bytes of the current write already matched
  std::deque<uint8_t> host_;
  int flushes_ = 0;
  size_t repeats_ = 0;  // exchanges the host asked for again (AskedAgain)
  // The flushes between the last write and the next need no notice of their own.
  bool merged_flush_ = false;
  bool host_open_ = false;
  bool seen_host_ = false;
  Clock::time_point last_activity_;
  Clock::time_point anchor_real_;
  int64_t anchor_us_ = 0;
};

SessionReplay::SessionReplay(SessionTrace trace, ReplayOptions options)
    : trace_(std::move(trace)), options_(options) {
  master_fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_fd_ < 0) throw std::system_error(errno, std::generic_category(), "posix_openpt");
  std::array<char, 128> name{};
  int on = 1;
  // No hold of our own on the slave: the master's hang-up then shows when the host closes.
  // Packet mode shows the host's flushes, which decide when an answer may go out.
  if (grantpt(master_fd_) != 0 || unlockpt(master_fd_) != 0 ||
      ptsname_r(master_fd_, name.data(), name.size()) != 0 ||
      fcntl(master_fd_, F_SETFL, fcntl(master_fd_, F_GETFL) | O_NONBLOCK) != 0 ||
      ioctl(master_fd_, TIOCPKT, &on) != 0) {
    const int saved = errno;
    close(master_fd_);
    throw std::system_error(saved, std::generic_category(), "pseudo-terminal set-up");
  }
  slave_path_ = name.data();
}

SessionReplay::~SessionReplay() {
  close(master_fd_);
}

ReplayResult SessionReplay::Run(const std::atomic<bool>& stop) {
  RunAheadOfOtherWork();
  Player player(trace_, options_, master_fd_, stop);
  return player.Run();
}

}  // namespace tools::unit_emulator
