// What a unit's behaviour can do with its end of the serial line, and the behaviour itself.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>

namespace tools::unit_emulator {

// The line settings that the host put on its end of the line.
struct LineSettings {
  uint32_t rate = 0;            // bits per second
  bool arbitrary_rate = false;  // set through the kernel's arbitrary-rate interface (BOTHER)
};

class UnitLink {
 public:
  virtual ~UnitLink() = default;
  // Queues bytes for the host; they are written as the line takes them.
  virtual void Send(std::span<const uint8_t> bytes) = 0;
  // Pulls the plug: the host's descriptor hangs up and its device node disappears.
  virtual void Vanish() = 0;
  // The host's current line settings; nothing once the unit has vanished.
  virtual std::optional<LineSettings> Line() const = 0;
  // The firmware is busy for `time` (writing a flash page) before its next bytes leave; only a
  // link that keeps time (link_model.h) delays them.
  virtual void Spend(std::chrono::microseconds /*time*/) {}
};

// How a unit answers. The emulator calls it on its I/O thread, in the order the host's bytes
// arrived, with every block it read.
class UnitBehaviour {
 public:
  virtual ~UnitBehaviour() = default;
  virtual void OnReceived(std::span<const uint8_t> bytes, UnitLink& link) = 0;
  // Called on the I/O thread when the host's line settings differ from the last ones seen. The
  // settings are polled every few milliseconds, so a change that the host undoes at once may
  // not be seen; a behaviour that does not override this is never polled for.
  virtual bool WatchesLine() const { return false; }
  virtual void OnLineChanged(const LineSettings& /*line*/, UnitLink& /*link*/) {}
  // Called on the I/O thread every few milliseconds, for behaviours that watch the line: a
  // chance to send something of the behaviour's own accord.
  virtual void OnIdle(UnitLink& /*link*/) {}
  // Called on the I/O thread, for behaviours that watch the line, when the host has discarded
  // its pending input or output. On a pseudo-terminal that discards bytes the host had written
  // and drained but the unit had not read yet, which a real line would have delivered.
  virtual void OnHostFlushed(UnitLink& /*link*/) {}
};

}  // namespace tools::unit_emulator
