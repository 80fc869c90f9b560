// A unit on the master side of a pseudo-terminal. The host opens the slave path as it would
// open a USB serial bridge; the unit hears what the host writes, answers through its
// behaviour or through Send, and can vanish like an unplugged cable.
#pragma once

#include <poll.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "unit_emulator/bounded_log.h"
#include "unit_emulator/link_model.h"
#include "unit_emulator/unit_link.h"

namespace tools::unit_emulator {

class PtyUnit final : public UnitLink {
 public:
  // Opens a pseudo-terminal and starts listening; `behaviour` may be null (a silent unit).
  // `link` other than a plain pty paces both directions as that bridge would.
  explicit PtyUnit(std::shared_ptr<UnitBehaviour> behaviour = nullptr, LinkSettings link = {});
  ~PtyUnit() override;
  PtyUnit(const PtyUnit&) = delete;
  PtyUnit& operator=(const PtyUnit&) = delete;

  // Device path for the host, e.g. "/dev/pts/3".
  const std::string& SlavePath() const { return slave_path_; }

  void Send(std::span<const uint8_t> bytes) override;
  void Vanish() override;
  std::optional<LineSettings> Line() const override;
  void Spend(std::chrono::microseconds time) override;
  // Packets of the link model whose next byte was a line end (0 on a plain pty).
  size_t LateLineEnds() const;

  // Vanishes `delay` from now, without blocking the caller.
  void VanishAfter(std::chrono::milliseconds delay);
  bool Present() const;

  // What the host sent, its last kHeardBytesKept bytes.
  std::vector<uint8_t> Received() const;
  // Waits until the host has sent at least `count` bytes in all; false on time-out.
  bool WaitForReceived(size_t count, std::chrono::milliseconds timeout) const;
  // Waits until every queued byte has been handed to the line; false on time-out or vanish.
  bool WaitUntilSent(std::chrono::milliseconds timeout) const;
  // Waits until the host has also read every byte sent (nothing waits on its side of the line);
  // false on time-out or vanish.
  bool WaitUntilDelivered(std::chrono::milliseconds timeout) const;

 private:
  void Run();
  // The link model's part of the I/O loop (pty_unit_link.cpp).
  void DeliverToUnit(std::vector<LinkModel::ForUnit>& blocks);
  static int WaitForEvents(pollfd* fds, size_t count, int timeout_ms,
                           std::optional<std::chrono::steady_clock::time_point> link_event);
  void Wake() const;
  void CloseMaster();

  std::shared_ptr<UnitBehaviour> behaviour_;
  int master_fd_ = -1;
  int keeper_fd_ = -1;
  int wake_fd_ = -1;
  std::string slave_path_;
  std::thread io_thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  BoundedLog<uint8_t> received_{kHeardBytesKept};
  std::vector<uint8_t> outgoing_;
  size_t outgoing_pos_ = 0;
  std::unique_ptr<LinkModel> link_model_;
  // While the behaviour hears a block the link carried: the line it was written at.
  std::optional<LineSettings> delivering_line_;
  bool packet_mode_ = false;  // reads carry a status byte first (TIOCPKT)
  bool vanish_requested_ = false;
  bool vanished_ = false;
  std::optional<std::chrono::steady_clock::time_point> vanish_at_;
};

}  // namespace tools::unit_emulator
