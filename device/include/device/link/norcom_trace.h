// What the serial port reports to a host that records its sessions: every byte it wrote and
// read, and its events. The port calls the sink on the thread that uses the port, right after
// the step succeeded; a port without a sink reports nothing and costs one test per call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct timeouts_struct;

class TNorcomTrace {
 public:
  virtual ~TNorcomTrace() = default;
  // The descriptor is open in raw mode at `baud`, its pending input and output discarded;
  // `ftdi` is the bridge kind the last search found.
  virtual void PortOpened(const std::string& path, bool ftdi, uint32_t baud) = 0;
  // Baudrate: the speed was set and both directions were discarded.
  virtual void SpeedChanged(uint32_t baud) = 0;
  // ClearBuffers: the receive cache emptied, the driver's input and output discarded.
  virtual void BuffersCleared() = 0;
  virtual void TimeoutsSet(const timeouts_struct& timeouts) = 0;
  // Bytes one write call handed to the driver.
  virtual void BytesWritten(const uint8_t* bytes, std::size_t count) = 0;
  // Bytes one read call took from the driver into the receive cache.
  virtual void BytesRead(const uint8_t* bytes, std::size_t count) = 0;
  virtual void PortClosed() = 0;
  // The device vanished under an open port.
  virtual void DeviceGone() = 0;
};
