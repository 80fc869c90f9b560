// Kernel termios only (the arbitrary-rate interface), as a serial host would use it.
#include "host_end.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace unit_emulator_test {

// Opens a serial device for a test and moves raw bytes over it, with small helpers that build the
// command and answer bytes the tests compare. The constructor leaves fd_ at -1 when the open or
// the first SetRate fails, so callers check Open() before anything else. The descriptor is
// non-blocking, so Write, Read, ReadFor and HungUp wait in poll with a time limit and a silent
// unit cannot hang a test.
HostEnd::HostEnd(const std::string& path, uint32_t rate) {
  fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ >= 0 && !SetRate(rate)) {
    close(fd_);
    fd_ = -1;
  }
}

HostEnd::~HostEnd() {
  if (fd_ >= 0) close(fd_);
}

bool HostEnd::SetRate(uint32_t rate) {
  termios2 settings{};
  if (ioctl(fd_, TCGETS2, &settings) != 0) return false;
  settings.c_iflag = 0;
  settings.c_oflag = 0;
  settings.c_lflag = 0;
  // BOTHER in both the output and the shifted input field makes the kernel take c_ospeed and
  // c_ispeed as plain numbers, which a speed such as 250000 needs because it has no B constant.
  settings.c_cflag = CS8 | CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
  settings.c_ispeed = rate;
  settings.c_ospeed = rate;
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  return ioctl(fd_, TCSETS2, &settings) == 0;
}

bool HostEnd::Write(const Bytes& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    // A full output queue ends up here; two seconds without room, or a hang-up, fails the whole
    // write even if part of it went out.
    pollfd out{fd_, POLLOUT, 0};
    if (poll(&out, 1, 2000) <= 0 || (out.revents & (POLLHUP | POLLERR)) != 0) return false;
  }
  return true;
}

bool HostEnd::Write(std::string_view text) {
  return Write(Text(text));
}

Bytes HostEnd::Read(size_t count, std::chrono::milliseconds timeout) {
  Bytes got;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  uint8_t block[65536];
  while (got.size() < count) {
    // The time left is worked out again on each pass, so a unit that trickles bytes cannot stretch
    // the total wait beyond the timeout.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd in{fd_, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = read(fd_, block, std::min(sizeof block, count - got.size()));
    if (n <= 0) break;
    got.insert(got.end(), block, block + n);
  }
  return got;
}

Bytes HostEnd::ReadFor(std::chrono::milliseconds window) {
  Bytes got;
  const auto deadline = std::chrono::steady_clock::now() + window;
  uint8_t block[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd in{fd_, POLLIN, 0};
    if (poll(&in, 1, static_cast<int>(left.count())) <= 0) break;
    const ssize_t n = read(fd_, block, sizeof block);
    if (n <= 0) break;
    got.insert(got.end(), block, block + n);
  }
  return got;
}

bool HostEnd::HungUp() {
  pollfd in{fd_, POLLIN, 0};
  if (poll(&in, 1, 2000) <= 0) return false;
  if ((in.revents & POLLHUP) != 0) return true;
  // Without POLLHUP a failing read still counts as a hang-up; if data is pending instead, one byte
  // of it is consumed.
  uint8_t byte = 0;
  return read(fd_, &byte, 1) < 0;
}

Bytes Sivrek(char letter, const Bytes& args) {
  Bytes command{0x2A, static_cast<uint8_t>(letter)};
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

// Low byte first: 0x012345 becomes 45 23 01, and bits above the 24th are dropped.
Bytes Le24(uint32_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
          static_cast<uint8_t>(value >> 16)};
}

Bytes Le16(uint16_t value) {
  return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes PathvaneText(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  Bytes text;
  for (uint8_t byte : bytes) {
    text.push_back(static_cast<uint8_t>(kDigits[byte >> 4]));
    text.push_back(static_cast<uint8_t>(kDigits[byte & 0x0F]));
  }
  text.push_back('\r');
  text.push_back('\n');
  return text;
}

Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

}  // namespace unit_emulator_test
