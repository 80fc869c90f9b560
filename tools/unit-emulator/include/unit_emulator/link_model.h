// How the USB serial bridge between host and unit moves bytes, in both directions. A
// pseudo-terminal hands every byte over at once; the models here hold bytes back until the
// bridge they model would have delivered them:
//
// - cdc: the Microchip bridge, a USB full-speed CDC-ACM device. Bulk packets of 64 bytes, at
//   most 19 per 1 ms frame in each direction; what the unit sends reaches the host at the
//   frame boundaries only.
// - ftdi: the FT232R of the older Pathvane units. A UART at the host's line speed (10 bits a
//   byte) in both directions; received bytes go to the host in packets of at most 62 data
//   bytes, a full one at once, a partial one only when the latency timer runs out.
//
// Both add the unit's own time: a little per answer, and a page-program time that the
// firmware announces (UnitLink::Spend). The model keeps no thread and reads no clock: the
// pseudo-terminal's I/O loop gives it the time, so it can also be run on a made-up clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace tools::unit_emulator {

enum class LinkKind { kPty, kCdc, kFtdi };

struct LinkSettings {
  LinkKind kind = LinkKind::kPty;
  std::chrono::microseconds latency_timer{16000};  // ftdi: 16 ms after power-up, 1 ms lowest
};

// "pty", "cdc", "ftdi".
const char* LinkName(LinkKind kind);
bool LinkFromName(const std::string& name, LinkKind& kind);

// The link that units made without one take: TBF_UNIT_LINK (pty, cdc or ftdi) with
// TBF_UNIT_LINK_LATENCY_MS for ftdi. A model applies only to units behind its own bridge
// (cdc to the Microchip kinds, ftdi to the FTDI kinds); the others stay on the plain pty.
LinkSettings LinkFromEnvironment(bool ftdi_unit);

// Numbers of the models (README: where they come from).
namespace link_numbers {
constexpr std::chrono::microseconds kFrame{1000};  // USB full-speed frame
constexpr size_t kBulkPacket = 64;                 // full-speed bulk packet
constexpr size_t kPacketsPerFrame = 19;            // bulk packets one frame carries
constexpr size_t kFtdiPacketData = 62;             // FT232R packet: 2 status + 62 data
// The firmware's time before it answers: its main loop finds the command somewhere between
// these two (uniformly, from a fixed seed, so runs repeat).
constexpr std::chrono::microseconds kUnitTimeLeast{100};
constexpr std::chrono::microseconds kUnitTimeMost{300};
// One flash or EEPROM page written; the memory's own write cycle varies by a quarter either way.
constexpr std::chrono::microseconds kPageProgram{2000};
constexpr uint32_t kBitsPerByte = 10;  // start, 8 data, stop
}  // namespace link_numbers

class LinkModel {
 public:
  using Clock = std::chrono::steady_clock;
  using Time = Clock::time_point;

  // Not for kPty: a pseudo-terminal needs no model. `epoch` fixes the frame phase.
  LinkModel(LinkSettings settings, Time epoch);

  // The host wrote `bytes` at `now` at line speed `rate`; the unit gets them when the bridge
  // has carried them (TakeForUnit).
  void HostWrote(std::span<const uint8_t> bytes, Time now, uint32_t rate);
  // The unit's firmware is busy for about `time` (within a quarter of it either way) before
  // the next bytes it sends leave.
  void UnitBusy(std::chrono::microseconds time, Time now);
  // The unit sent `bytes` at `now`, the host's line speed being `rate`.
  void UnitSent(std::span<const uint8_t> bytes, Time now, uint32_t rate);

  struct ForUnit {
    std::vector<uint8_t> bytes;
    uint32_t rate = 0;  // the host's line speed when it wrote them
  };
  // What has reached the unit by `now`, in blocks as the host wrote them.
  std::vector<ForUnit> TakeForUnit(Time now);
  // What has reached the host by `now`, appended to `out`.
  void TakeForHost(Time now, std::vector<uint8_t>& out);
  // When the next bytes reach either side; nothing while the bridge carries nothing.
  std::optional<Time> NextEvent() const;
  // Nothing on its way to the host.
  bool HostSideIdle() const { return to_host_.empty(); }
  // Packets to the host whose next byte was a CR or LF: an answer's line end that came in a
  // later packet than the bytes before it.
  size_t LateLineEnds() const { return late_line_ends_; }
  // The unit's end was unplugged: nothing more is carried.
  void Drop();

 private:
  struct Timed {
    Time at;  // when it is ready to leave for the host (cdc) or inside the chip (ftdi)
    uint8_t byte;
  };
  struct InFlight {
    Time at;  // when the last byte reaches the unit
    ForUnit block;
  };
  static std::chrono::nanoseconds ByteTime(uint32_t rate);
  Time FrameStart(Time t) const;
  Time NextFrameAfter(Time t) const;
  void Release(size_t count, std::vector<uint8_t>& out);

  LinkSettings settings_;
  Time epoch_;
  std::deque<InFlight> to_unit_;
  std::deque<Timed> to_host_;
  Time unit_free_;       // the unit's firmware (and its UART towards the host) is free again
  Time host_uart_free_;  // ftdi: the UART towards the unit is free again
  Time out_frame_;       // cdc: the frame whose packets the host's writes are using
  size_t out_packets_ = 0;
  Time timer_;  // ftdi: when the latency timer runs out next
  size_t late_line_ends_ = 0;
  std::minstd_rand random_{20240517};
};

}  // namespace tools::unit_emulator
