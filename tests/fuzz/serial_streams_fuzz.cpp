// What a unit's GPS receiver, its radio module or the unit itself may send, read by the three
// readers that scan the line for their own answer: ReceiveGPS, GetATResponse and CatchMessage.
// The bytes travel through a real pseudo-terminal into the port's receive cache; the terminal's
// other end is then closed, so a reader that has not found its answer meets the end of the
// line instead of its time-out, and every input runs in the same way.
// The first byte chooses the reader and its arguments, the second and third the message start
// character and length of CatchMessage; the rest is the line.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "device/gps/gps_sentences.h"
#include "device/link/norcom.h"
#include "fuzz_device.h"

namespace {

constexpr size_t kHeaderSize = 3;
// Well inside what a terminal queues and what one cache fill takes.
constexpr size_t kMaxLineBytes = 2048;
constexpr uint32_t kReaderTimeoutMs = 2000;

constexpr std::array<const char*, 4> kSentences = {"$GPGGA", "$GPRMC", "$PMTK", "$PSRF"};
constexpr std::array<const char*, 4> kAtAnswers = {"OK", "ERROR", "+CSQ:", "AT+"};

class Terminal {
 public:
  Terminal() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
    slave_path_ = ptsname(master_);
  }
  ~Terminal() { CloseMaster(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  const std::string& SlavePath() const { return slave_path_; }

  void Send(const uint8_t* data, size_t size) {
    while (size > 0) {
      const ssize_t n = write(master_, data, size);
      // The fuzzer's own timer interrupts a write now and then.
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) std::abort();
      data += n;
      size -= static_cast<size_t>(n);
    }
  }

  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  std::string slave_path_;
};

// Moves everything sent into the port's receive cache, so that no byte is still on its way
// through the terminal when the other end closes.
void FillCacheWith(TNorcom& port, size_t expected) {
  for (int attempt = 0; attempt < 1000 && port.RxQue() < expected; ++attempt) {
    poll(nullptr, 0, 1);
  }
  if (port.RxQue() != expected) std::abort();
  if (expected > 0 && port.FillCache(1000) != static_cast<int32_t>(expected)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderSize || size - kHeaderSize > kMaxLineBytes) return 0;
  const uint8_t choice = data[0];
  const uint8_t start_char = data[1];
  const uint16_t message_length = static_cast<uint16_t>(1 + data[2] * 2);
  const uint8_t* line = data + kHeaderSize;
  const size_t line_size = size - kHeaderSize;

  fuzz::FuzzDevice d;
  TPathvaneSivrek& device = *d.device;
  Terminal terminal;
  TNorcom& port = *Norcom();
  if (!port.DirectOpen(terminal.SlavePath(), 9600)) std::abort();
  terminal.Send(line, line_size);
  FillCacheWith(port, line_size);
  terminal.CloseMaster();

  switch (choice % 3) {
    case 0: {
      const std::string look_for = kSentences[(choice >> 2) % kSentences.size()];
      std::string response;
      // A sentence is only accepted whole: the looked-for start and a matching checksum.
      if (device.ReceiveGPS(look_for, response, kReaderTimeoutMs, (choice & 0x80) != 0) &&
          (response.size() < look_for.size() || !gps_sentences::ChecksumMatches(response))) {
        std::abort();
      }
      break;
    }
    case 1: {
      const std::string look_for = kAtAnswers[(choice >> 2) % kAtAnswers.size()];
      if (device.GetATResponse(look_for, kReaderTimeoutMs) &&
          !device.AT_Result.starts_with(look_for)) {
        std::abort();
      }
      break;
    }
    default: {
      // Exactly the message's size, so that a write past it is caught.
      std::vector<uint8_t> message(message_length);
      if (device.CatchMessage(start_char, message_length, message.data(), kReaderTimeoutMs) &&
          message[0] != start_char) {
        std::abort();
      }
      break;
    }
  }
  port.ClosePort();
  return 0;
}
