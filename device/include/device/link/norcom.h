// The serial port to a unit's USB serial bridge: raw 8-N-1 terminal I/O with per-call time
// allowances and a receive cache, so the protocol can read byte by byte without a system call
// per byte. One process-wide instance is owned by the device object.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "device/link/port_claim.h"

class TNorcomTrace;

// Time-out values in milliseconds, in this order.
struct timeouts_struct {
  // Longest gap between two received bytes within one Read; 0 = no gap limit.
  uint32_t ReadIntervalTimeout = 0;
  // A Read of n bytes may take n * multiplier + constant.
  uint32_t ReadTotalTimeoutMultiplier = 0;
  uint32_t ReadTotalTimeoutConstant = 0;
  // A Write of n bytes may take n * multiplier + constant.
  uint32_t WriteTotalTimeoutMultiplier = 0;
  uint32_t WriteTotalTimeoutConstant = 0;
};

class TNorcom {
 public:
  // Capacity of each of the three buffers while the port is open.
  static constexpr uint32_t kBufferSize = 16384;

  // Port closed, strings and buffers empty, counters 0, handle -1.
  TNorcom();
  // Does not close the port: the owner closes it first.
  ~TNorcom();
  TNorcom(const TNorcom&) = delete;
  TNorcom& operator=(const TNorcom&) = delete;

  // Callout path of the first accepted USB serial device, or empty. Sets ftdi.
  std::string SearchUSBSerialDevice();
  // ftdi := false, Portname := SearchUSBSerialDevice(); true when a device was found.
  bool FindPortName();
  // Searches and opens at `baud`; true at once if already open. Sets AttachError.
  bool OpenPort(uint32_t baud);
  // Opens the given device path (no search) in raw 8-N-1 mode at `baudrate`, and claims it for
  // as long as it stays open: an exclusive flock on the descriptor and TIOCEXCL on the line. The
  // unit's claim (port_claim.h) comes first and lasts until ClosePort; the port passes its own
  // claim when it opens the same unit again after CloseForRestart. A port another program has
  // claimed fails like an open (AttachError -2, AttachErrno).
  bool DirectOpen(const std::string& Comport, uint32_t baudrate);
  // Sets input and output speed of the open descriptor, non-standard rates included.
  bool SetPortSpeed(uint32_t NewBaudrate);
  // SetPortSpeed, then discards the driver's pending input and output; the receive cache stays.
  bool Baudrate(uint32_t new_baudrate);
  // Stores the five time-outs (milliseconds); always true.
  bool SetTimeouts(uint32_t ReadIntervalTimeout, uint32_t ReadTotalTimeoutMultiplier,
                   uint32_t ReadTotalTimeoutConstant, uint32_t WriteTotalTimeoutMultiplier,
                   uint32_t WriteTotalTimeoutConstant);
  // Ends the session: lets go of the unit's claim, and if open releases the buffers, closes the
  // descriptor and returns true; false if it was not open.
  bool ClosePort();
  // The same for a unit that is restarting: the unit's claim stays, so that no other program
  // takes the unit before this port opens it again.
  bool CloseForRestart();
  // Receives up to WantedBytes (clipped to RX_Buffer_size) into the start of RX_Buffer within
  // the read allowance; returns how many arrived.
  uint32_t Read(uint32_t WantedBytes);
  // Returns at once what is available (at most MaxBytes), waiting at most TimeoutMs for the
  // first data; the bytes land at the start of RX_Buffer.
  uint32_t ReadAvailable(uint32_t MaxBytes, uint32_t TimeoutMs);
  // Sends the first BytesToSend bytes of TX_Buffer within the write allowance.
  bool Write(uint32_t BytesToSend);
  // Empties the receive cache and discards the driver's pending input and output.
  void ClearBuffers();
  // Bytes waiting: cached plus held by the driver.
  uint32_t RxQue();
  // Raise (true) or lower (false) a modem-control line; true when the driver accepted it.
  bool DTR(bool DTR_State);
  bool RTS(bool RTS_State);
  // Waits until all queued output has been transmitted.
  bool FlushWriteBuffer();
  // DeviceID := empty, ftdi := false.
  void GetDeviceID();
  // Always true: there is no driver check on this platform.
  bool DeviceDriverOk();
  // Handles a vanished device: closes the descriptor, PortOpen := false, cache counters 0.
  // The buffers stay allocated.
  void DeviceGone();
  // Whether the open port's device is still the one at the path it was opened from: the node
  // there has the device number and inode of the node opened, and the line has not hung up. A
  // unit replaced on the same path (a re-pointed link, a quick replug) is another device.
  // False when not open.
  bool StillAtOpenedPath() const;
  // Waits up to TimeoutMs for data and reads one block into RxCache; returns the byte count
  // (0 on time-out or failure).
  int32_t FillCache(int64_t TimeoutMs);
  // Copies up to MaxBytes cached bytes to Dest; returns the count.
  uint32_t TakeFromCache(uint8_t* Dest, uint32_t MaxBytes);
  // Reports every byte and event to `trace` from now on (nullptr: to nobody, the default). The
  // host owns the sink and removes it before releasing it.
  void SetTrace(TNorcomTrace* trace) { FTrace = trace; }
  TNorcomTrace* Trace() const { return FTrace; }

  std::vector<uint8_t> RX_Buffer;
  std::vector<uint8_t> TX_Buffer;
  std::vector<uint8_t> RxCache;
  int32_t RxCacheLen = 0;
  int32_t RxCachePos = 0;
  bool PortOpen = false;
  bool ftdi = false;
  std::string Portname;
  std::string DeviceID;
  uint32_t RX_Buffer_size = 0;
  uint32_t TX_Buffer_size = 0;
  int32_t AttachError = 0;
  // errno of the open or claim behind AttachError -2: EBUSY (held with TIOCEXCL) or
  // EWOULDBLOCK (claimed with flock) when another program holds the port; 0 otherwise.
  int32_t AttachErrno = 0;
  uint32_t CurrentBaudrate = 0;
  timeouts_struct timeouts;
  int32_t handle = -1;

 private:
  // Identity of the device behind `handle`, so that a descriptor number closed under the port
  // and reused by someone else is never closed by the port.
  bool SameDeviceAsOpened() const;
  void CloseHandle();
  // DirectOpen once the unit's claim is settled.
  bool OpenClaimedLine(const std::string& Comport, uint32_t baudrate);
  // Keeps the claim for the unit at `Comport` if held, else takes it; false (AttachErrno
  // EWOULDBLOCK) when another program holds it.
  bool ClaimUnit(const std::string& Comport);
  // On the FTDI bridge: the driver's low-latency flag, set on open and taken back on close
  // (norcom_low_latency.cpp).
  void RequestLowLatency();
  void RestoreLatency();
  bool FLowLatencySet = false;
  // TIOCEXCL is taken back before closing: a line that stays open elsewhere (a pseudo-terminal
  // whose other side keeps it) would otherwise stay closed to every other user.
  bool FExclusiveSet = false;
  bool FIdentityKnown = false;
  uint64_t FDeviceNumber = 0;
  uint64_t FInodeNumber = 0;
  uint64_t FNodeDevice = 0;  // st_rdev: which device the node stands for
  std::string FOpenedPath;
  TNorcomTrace* FTrace = nullptr;
  // Declared last: let go of after the destructor has closed the descriptor.
  PortClaim FClaim;
};
