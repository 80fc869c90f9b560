// The floor of a command protocol over a pseudo-terminal: the same exchanges a protocol makes
// (command bytes out, answer bytes back) done with nothing but the system calls every exchange
// needs: discard pending input and output, write, wait until written, poll and read the answer.
// The unit side answers every command with the given number of bytes, from the same kind of
// pseudo-terminal unit as the emulator. What a protocol implementation takes beyond this is its
// own cost; what this takes beyond a raw transfer is the round trips' cost.
#pragma once

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "plain_pty_read.h"
#include "unit_emulator/pty_unit.h"
#include "unit_emulator/unit_link.h"

namespace bench_support {

struct Exchange {
  uint32_t command_bytes = 0;
  uint32_t answer_bytes = 0;
};

// Answers the n-th command, once all its bytes arrived, with the n-th answer's byte count.
class CountingResponder final : public tools::unit_emulator::UnitBehaviour {
 public:
  explicit CountingResponder(std::vector<Exchange> exchanges) : exchanges_(std::move(exchanges)) {}

  void OnReceived(std::span<const uint8_t> bytes, tools::unit_emulator::UnitLink& link) override {
    std::lock_guard lock(mutex_);
    heard_ += bytes.size();
    while (next_ < exchanges_.size() && heard_ >= exchanges_[next_].command_bytes) {
      heard_ -= exchanges_[next_].command_bytes;
      answer_.assign(exchanges_[next_].answer_bytes, static_cast<uint8_t>(next_));
      link.Send(answer_);
      ++next_;
    }
  }

 private:
  std::mutex mutex_;
  std::vector<Exchange> exchanges_;
  std::vector<uint8_t> answer_;
  size_t heard_ = 0;
  size_t next_ = 0;
};

// Seconds for all exchanges, or a negative value when an answer did not arrive whole.
inline double ThroughPlainExchanges(const std::vector<Exchange>& exchanges) {
  auto responder = std::make_shared<CountingResponder>(exchanges);
  tools::unit_emulator::PtyUnit unit(responder);
  const int fd = OpenRawHostSide(unit.SlavePath());
  if (fd < 0) return -1;
  std::vector<uint8_t> command;
  std::vector<uint8_t> answer;
  double seconds = -1;
  const auto start = std::chrono::steady_clock::now();
  bool whole = true;
  for (const Exchange& exchange : exchanges) {
    command.assign(exchange.command_bytes, 0x55);
    answer.resize(exchange.answer_bytes);
    tcflush(fd, TCIOFLUSH);
    if (write(fd, command.data(), command.size()) != static_cast<ssize_t>(command.size())) {
      whole = false;
      break;
    }
    tcdrain(fd);
    size_t got = 0;
    while (got < answer.size()) {
      pollfd readable{fd, POLLIN, 0};
      if (poll(&readable, 1, 5000) <= 0) break;
      const ssize_t n = read(fd, answer.data() + got, answer.size() - got);
      if (n > 0) got += static_cast<size_t>(n);
    }
    if (got != answer.size()) {
      whole = false;
      break;
    }
  }
  if (whole) {
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  close(fd);
  return seconds;
}

}  // namespace bench_support
