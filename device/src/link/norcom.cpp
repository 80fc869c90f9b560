/*
 * Runs the serial line to a unit through the POSIX terminal calls, with time-outs kept by poll and
 * a stopwatch. Opening goes in a fixed order: claim the unit, open the node, lock it, make the
 * line raw, set the speed, allocate the buffers, and only then set PortOpen. Received bytes go
 * from the descriptor into RxCache and from there into RX_Buffer, where the caller finds them;
 * outgoing bytes are taken from TX_Buffer. When the device fails during transfer, the descriptor
 * is dropped and the port counts as closed, but the claim on the unit lasts until ClosePort.
 */
#include "device/link/norcom.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>

#include "device/link/norcom_search.h"
#include "device/link/norcom_trace.h"
#include "link/norcom_line_speed.h"
#include "platform/timing.h"

namespace {

// In the order of SetTimeouts: read interval, read multiplier and constant, write multiplier and
// constant. The interval of 0 turns the gap check in Read off.
constexpr timeouts_struct kOpenTimeouts{0, 2, 1000, 2, 1000};

struct StandardSpeed {
  uint32_t rate;
  speed_t code;
};

// A speed_t code need not equal its rate, so rates are looked up here. One that is absent, such as
// 74880, goes to SetArbitraryLineSpeed.
constexpr StandardSpeed kStandardSpeeds[] = {
    {0, B0},
    {50, B50},
    {75, B75},
    {110, B110},
    {134, B134},
    {150, B150},
    {200, B200},
    {300, B300},
    {600, B600},
    {1200, B1200},
    {1800, B1800},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {500000, B500000},
    {576000, B576000},
    {921600, B921600},
    {1000000, B1000000},
    {1152000, B1152000},
    {1500000, B1500000},
    {2000000, B2000000},
    {2500000, B2500000},
    {3000000, B3000000},
    {3500000, B3500000},
    {4000000, B4000000},
};

// The terminal code of a rate the standard calls know, or nothing for other rates.
std::optional<speed_t> StandardSpeedCode(uint32_t rate) {
  for (const StandardSpeed& s : kStandardSpeeds) {
    if (s.rate == rate) return s.code;
  }
  return std::nullopt;
}

// A poll time-out from a remaining time in milliseconds (never below 0).
int PollTimeout(int64_t remaining_ms) {
  // poll takes a negative time-out as "wait without end", so an overdue remainder must become 0,
  // which returns at once.
  return static_cast<int>(std::clamp<int64_t>(remaining_ms, 0, INT_MAX));
}

}  // namespace

TNorcom::TNorcom() = default;

TNorcom::~TNorcom() {
  // The owner closes the port before releasing it; a descriptor left open would leak.
  if (handle >= 0) CloseHandle();
}

std::string TNorcom::SearchUSBSerialDevice() {
  std::optional<UsbSerialDevice> device = CurrentUsbSerialSearch().FindFirst();
  if (!device) return {};
  ftdi = device->ftdi;
  return device->path;
}

bool TNorcom::FindPortName() {
  // Cleared first because the search leaves the flag alone when it finds nothing.
  ftdi = false;
  Portname = SearchUSBSerialDevice();
  return !Portname.empty();
}

bool TNorcom::OpenPort(uint32_t baud) {
  AttachError = 0;
  // An open port keeps its present speed; `baud` is not applied to it.
  if (PortOpen) return true;
  if (!FindPortName()) {
    AttachError = -1;
    return false;
  }
  return DirectOpen(Portname, baud);
}

bool TNorcom::DirectOpen(const std::string& Comport, uint32_t baudrate) {
  if (Comport.empty()) return false;
  // A descriptor still held (an open or a vanished-but-unclosed port) is not leaked.
  if (handle >= 0) CloseHandle();
  PortOpen = false;

  AttachErrno = 0;
  // Noted before ClaimUnit can change the claim, so that a failed open can tell a carried claim
  // from a new one.
  const bool claimed_before = FClaim.Held();
  const std::string held_key = FClaim.Key();
  if (!ClaimUnit(Comport)) {
    AttachError = -2;
    return false;
  }
  if (OpenClaimedLine(Comport, baudrate)) return true;
  // A claim carried over a restart stays for the next try; one taken just now goes.
  if (!claimed_before || FClaim.Key() != held_key) FClaim.Release();
  return false;
}

bool TNorcom::ClaimUnit(const std::string& Comport) {
  const std::string key = PortClaimKey(Comport);
  // No node: the open fails as it always has.
  if (key.empty()) return true;
  // The claim kept by CloseForRestart is met here and not taken a second time.
  if (FClaim.Held() && FClaim.Key() == key) return true;
  // Only kHeld refuses the open. After any other outcome it goes on, and the lock in
  // OpenClaimedLine still has to be won.
  if (FClaim.Take(key) != PortClaim::Outcome::kHeld) return true;
  AttachErrno = EWOULDBLOCK;
  return false;
}

bool TNorcom::OpenClaimedLine(const std::string& Comport, uint32_t baudrate) {
  // O_NONBLOCK keeps open from waiting for a carrier and leaves later waiting to poll. O_NOCTTY
  // keeps the line from becoming the controlling terminal. O_CLOEXEC keeps a started program from
  // inheriting the descriptor and, with it, the flock.
  handle = open(Comport.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) {
    AttachErrno = errno;
    handle = -1;
    AttachError = -2;
    return false;
  }
  // Must come before the failure paths below: CloseHandle closes only a descriptor whose identity
  // it can confirm.
  struct stat identity {};
  FIdentityKnown = fstat(handle, &identity) == 0;
  FDeviceNumber = FIdentityKnown ? static_cast<uint64_t>(identity.st_dev) : 0;
  FInodeNumber = FIdentityKnown ? static_cast<uint64_t>(identity.st_ino) : 0;
  FNodeDevice = FIdentityKnown ? static_cast<uint64_t>(identity.st_rdev) : 0;
  FOpenedPath = Comport;

  // One program per unit. The flock holds against every user, root included, and ends with
  // the descriptor, however the program ends; TIOCEXCL keeps out programs that only open. Root
  // gets past another program's TIOCEXCL, so a line already exclusive counts as taken too.
  int exclusive = 0;
  if (ioctl(handle, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
    AttachErrno = EBUSY;
  } else if (flock(handle, LOCK_EX | LOCK_NB) != 0) {
    AttachErrno = errno;
  }
  // DirectOpen cleared AttachErrno, so a value here comes from the two checks above.
  if (AttachErrno != 0) {
    CloseHandle();
    AttachError = -2;
    return false;
  }
  // Remembered so that CloseHandle takes back only the mode set here. A failure doesn't stop the
  // open, since the flock is already held.
  FExclusiveSet = ioctl(handle, TIOCEXCL) == 0;

  tcflush(handle, TCIFLUSH);
  tcflush(handle, TCOFLUSH);

  termios settings{};
  if (tcgetattr(handle, &settings) != 0) {
    CloseHandle();
    AttachError = -4;
    return false;
  }
  // A read returns at once with what is there; the waiting is done in FillCache.
  settings.c_cc[VMIN] = 0;
  settings.c_cc[VTIME] = 0;
  // Binary data must pass unchanged: ICRNL would turn 0x0D into 0x0A, and IXON would swallow 0x11
  // and 0x13 as flow control.
  settings.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | IGNPAR | PARMRK | INPCK | ISTRIP |
                                             INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  settings.c_oflag &= ~static_cast<tcflag_t>(OPOST | ONLCR | OCRNL | OFILL);
  // Without ICANON, bytes arrive without waiting for a line end; without ECHO, received bytes
  // aren't sent back to the unit.
  settings.c_lflag &=
      ~static_cast<tcflag_t>(ECHOE | ECHOK | ECHO | ECHONL | ISIG | ICANON | IEXTEN | NOFLSH);
  // CSIZE is a field of several bits and must be cleared before CS8 is set. The result is 8 data
  // bits, no parity, one stop bit and no hardware flow control; with HUPCL off, closing doesn't
  // drop the modem lines.
  settings.c_cflag &=
      ~static_cast<tcflag_t>(CSIZE | CSTOPB | CREAD | PARENB | PARODD | HUPCL | CLOCAL | CRTSCTS);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  if (tcsetattr(handle, TCSANOW, &settings) != 0) {
    CloseHandle();
    AttachError = -5;
    return false;
  }

  // Comes after the raw settings, because SetPortSpeed reads the current ones back and changes
  // just the speed.
  if (!SetPortSpeed(baudrate)) {
    CloseHandle();
    AttachError = -8;
    return false;
  }
  CurrentBaudrate = baudrate;
  // Modem-control lines may be missing (a bridge without them); that does not stop the open.
  DTR(true);
  RTS(true);
  RequestLowLatency();
  timeouts = kOpenTimeouts;

  TX_Buffer.assign(kBufferSize, 0);
  RX_Buffer.assign(kBufferSize, 0);
  RxCache.assign(kBufferSize, 0);
  RxCacheLen = 0;
  RxCachePos = 0;
  RX_Buffer_size = kBufferSize;
  TX_Buffer_size = kBufferSize;
  // Set after the last step that can fail, so an open port has its buffers and speed.
  PortOpen = true;
  if (FTrace) FTrace->PortOpened(Comport, ftdi, baudrate);
  return true;
}

bool TNorcom::SetPortSpeed(uint32_t NewBaudrate) {
  if (handle < 0) return false;
  termios settings{};
  if (tcgetattr(handle, &settings) != 0) return false;
  const std::optional<speed_t> code = StandardSpeedCode(NewBaudrate);
  bool standard_set = false;
  if (code) {
    standard_set = cfsetispeed(&settings, *code) == 0 && cfsetospeed(&settings, *code) == 0 &&
                   tcsetattr(handle, TCSANOW, &settings) == 0;
  }
  if (standard_set) {
    // tcsetattr reports success when any part of the request was carried out, so the speed is read
    // back before it is believed.
    termios check{};
    if (tcgetattr(handle, &check) != 0) return false;
    if (cfgetospeed(&check) == *code) return true;
  }
  // A rate the standard calls refuse or do not keep, such as 250000 or 74880.
  return SetArbitraryLineSpeed(handle, NewBaudrate);
}

bool TNorcom::Baudrate(uint32_t new_baudrate) {
  if (!SetPortSpeed(new_baudrate)) return false;
  // Drops what the kernel queued at the old speed; bytes already in RxCache remain readable.
  if (tcflush(handle, TCIOFLUSH) != 0) return false;
  CurrentBaudrate = new_baudrate;
  if (FTrace) FTrace->SpeedChanged(new_baudrate);
  return true;
}

bool TNorcom::SetTimeouts(uint32_t ReadIntervalTimeout, uint32_t ReadTotalTimeoutMultiplier,
                          uint32_t ReadTotalTimeoutConstant, uint32_t WriteTotalTimeoutMultiplier,
                          uint32_t WriteTotalTimeoutConstant) {
  // Nothing is passed to the system: Read and Write work out their allowances from these values at
  // the next call. ReadAvailable has its own time-out.
  timeouts = {ReadIntervalTimeout, ReadTotalTimeoutMultiplier, ReadTotalTimeoutConstant,
              WriteTotalTimeoutMultiplier, WriteTotalTimeoutConstant};
  if (FTrace) FTrace->TimeoutsSet(timeouts);
  return true;
}

// Returns false when the port was not open, but gives up the claim in either case.
bool TNorcom::ClosePort() {
  const bool closed = CloseForRestart();
  // The session ends here, also for a port whose device went before.
  FClaim.Release();
  return closed;
}

// Closes the descriptor, and the flock with it, but keeps FClaim, so the unit stays claimed until
// DirectOpen opens it again.
bool TNorcom::CloseForRestart() {
  if (!PortOpen) return false;
  RX_Buffer = {};
  TX_Buffer = {};
  RxCache = {};
  RxCacheLen = 0;
  RxCachePos = 0;
  RX_Buffer_size = 0;
  TX_Buffer_size = 0;
  CloseHandle();
  PortOpen = false;
  if (FTrace) FTrace->PortClosed();
  return true;
}

uint32_t TNorcom::Read(uint32_t WantedBytes) {
  if (!PortOpen || WantedBytes == 0) return 0;
  const uint32_t wanted = std::min(WantedBytes, RX_Buffer_size);
  // With the time-outs set at opening, 100 bytes get 100 * 2 + 1000 = 1200 ms in total; what has
  // arrived by then is returned, even if it is fewer.
  const int64_t allowance =
      int64_t{wanted} * timeouts.ReadTotalTimeoutMultiplier + timeouts.ReadTotalTimeoutConstant;
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  uint32_t got = 0;
  int64_t last_hand_out = 0;
  while (got < wanted) {
    const int64_t elapsed = stopwatch.ElapsedMs();
    int64_t remaining = allowance - elapsed;
    // The gap counts only after the first bytes. With an interval of 50, bytes handed out at 300
    // ms and 320 ms elapsed, 30 ms are left.
    if (got > 0 && timeouts.ReadIntervalTimeout != 0) {
      const int64_t gap_left = last_hand_out + timeouts.ReadIntervalTimeout - elapsed;
      remaining = std::min(remaining, gap_left);
    }
    // Checked before the cache: with multiplier and constant both 0, Read returns nothing, not
    // even cached bytes.
    if (remaining <= 0) break;
    // The cache is refilled only when used up; bytes beyond `wanted` stay in it for the next call.
    if (RxCachePos >= RxCacheLen && FillCache(remaining) == 0) break;
    const uint32_t n = TakeFromCache(RX_Buffer.data() + got, wanted - got);
    if (n == 0) break;
    got += n;
    last_hand_out = stopwatch.ElapsedMs();
  }
  return got;
}

uint32_t TNorcom::ReadAvailable(uint32_t MaxBytes, uint32_t TimeoutMs) {
  if (!PortOpen || MaxBytes == 0) return 0;
  const uint32_t wanted = std::min(MaxBytes, RX_Buffer_size);
  // Cached bytes are handed out at once without asking the port, so the result can be smaller than
  // what RxQue reports.
  if (RxCachePos < RxCacheLen || FillCache(TimeoutMs) > 0) {
    return TakeFromCache(RX_Buffer.data(), wanted);
  }
  return 0;
}

// True means the kernel has accepted all bytes, not that they have left the line; FlushWriteBuffer
// waits for that. After false, a part may already have been sent.
bool TNorcom::Write(uint32_t BytesToSend) {
  if (!PortOpen) return false;
  if (BytesToSend == 0) return true;
  if (BytesToSend > TX_Buffer_size || BytesToSend > TX_Buffer.size() || handle < 0) return false;
  const int64_t allowance = int64_t{BytesToSend} * timeouts.WriteTotalTimeoutMultiplier +
                            timeouts.WriteTotalTimeoutConstant;
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  uint32_t sent = 0;
  while (sent < BytesToSend) {
    const int64_t remaining = allowance - stopwatch.ElapsedMs();
    if (remaining <= 0) return false;
    const ssize_t n = write(handle, TX_Buffer.data() + sent, BytesToSend - sent);
    if (n > 0) {
      if (FTrace) FTrace->BytesWritten(TX_Buffer.data() + sent, static_cast<size_t>(n));
      sent += static_cast<uint32_t>(n);
      continue;
    }
    // EAGAIN means the output queue is full, and the poll below waits for room. Errors other than
    // EAGAIN and EINTR are taken as the loss of the device.
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      DeviceGone();
      return false;
    }
    pollfd writable{handle, POLLOUT, 0};
    const int ready = poll(&writable, 1, PollTimeout(remaining));
    if (ready == 0) return false;
    // After a signal the loop goes round again with the remaining time worked out anew, so signals
    // don't lengthen the allowance.
    if (ready < 0 && errno != EINTR) return false;
  }
  return true;
}

void TNorcom::ClearBuffers() {
  RxCacheLen = 0;
  RxCachePos = 0;
  // Both directions: output not yet sent is dropped too.
  if (handle >= 0) tcflush(handle, TCIOFLUSH);
  if (FTrace) FTrace->BuffersCleared();
}

uint32_t TNorcom::RxQue() {
  if (!PortOpen) return 0;
  // Unread bytes can lie in two places: 10 in the cache and 6 in the kernel make 16.
  const uint32_t cached = static_cast<uint32_t>(RxCacheLen - RxCachePos);
  if (handle < 0) return cached;
  int pending = 0;
  if (ioctl(handle, FIONREAD, &pending) != 0) {
    DeviceGone();
    return 0;
  }
  return cached + static_cast<uint32_t>(std::max(pending, 0));
}

bool TNorcom::DTR(bool DTR_State) {
  int bits = TIOCM_DTR;
  // TIOCMBIS and TIOCMBIC change just the named bit, so RTS keeps its state.
  return ioctl(handle, DTR_State ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

bool TNorcom::RTS(bool RTS_State) {
  int bits = TIOCM_RTS;
  return ioctl(handle, RTS_State ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

bool TNorcom::FlushWriteBuffer() {
  // tcdrain blocks until the output has been sent; the write time-outs don't limit it.
  return handle >= 0 && tcdrain(handle) == 0;
}

void TNorcom::GetDeviceID() {
  DeviceID.clear();
  ftdi = false;
}

bool TNorcom::DeviceDriverOk() {
  return true;
}

void TNorcom::DeviceGone() {
  // Tested before the state below is cleared, so a repeated call isn't traced again.
  if (FTrace && (PortOpen || handle >= 0)) FTrace->DeviceGone();
  if (handle >= 0) CloseHandle();
  handle = -1;
  PortOpen = false;
  RxCacheLen = 0;
  RxCachePos = 0;
}

// Overwrites the cache, so call it only when the cached bytes are used up. Returns the number
// read, or 0 on time-out, failure or loss of the device; PortOpen tells the last case apart.
int32_t TNorcom::FillCache(int64_t TimeoutMs) {
  RxCacheLen = 0;
  RxCachePos = 0;
  if (!PortOpen || RxCache.empty() || handle < 0) return 0;
  const int64_t timeout = std::max<int64_t>(TimeoutMs, 0);
  // Keeps the count within int32_t, the type of RxCacheLen.
  const size_t block = std::min<size_t>(RxCache.size(), INT32_MAX);
  const platform::Stopwatch stopwatch = platform::Stopwatch::StartNew();
  for (;;) {
    pollfd readable{handle, POLLIN, 0};
    // Even a time-out of 0 polls once, which picks up bytes already waiting.
    const int ready = poll(&readable, 1, PollTimeout(timeout - stopwatch.ElapsedMs()));
    if (ready == 0) return 0;
    if (ready < 0) {
      if (errno == EINTR) continue;
      return 0;
    }
    // Other conditions, such as a hang-up, go on to the read, whose result decides.
    if ((readable.revents & POLLNVAL) != 0) {
      // The descriptor was closed under the port.
      DeviceGone();
      return 0;
    }
    const ssize_t n = read(handle, RxCache.data(), block);
    if (n > 0) {
      RxCacheLen = static_cast<int32_t>(n);
      if (FTrace) FTrace->BytesRead(RxCache.data(), static_cast<size_t>(n));
      return RxCacheLen;
    }
    // poll reported the line ready, so 0 bytes means it has hung up, not that it is merely empty.
    if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      DeviceGone();
      return 0;
    }
    if (stopwatch.ElapsedMs() >= timeout) return 0;
  }
}

uint32_t TNorcom::TakeFromCache(uint8_t* Dest, uint32_t MaxBytes) {
  if (Dest == nullptr || MaxBytes == 0 || RxCachePos >= RxCacheLen) return 0;
  const uint32_t n = std::min(MaxBytes, static_cast<uint32_t>(RxCacheLen - RxCachePos));
  std::memcpy(Dest, RxCache.data() + RxCachePos, n);
  RxCachePos += static_cast<int32_t>(n);
  // Back to the start once used up, which is the state in which Read and ReadAvailable refill.
  if (RxCachePos >= RxCacheLen) {
    RxCachePos = 0;
    RxCacheLen = 0;
  }
  return n;
}

bool TNorcom::SameDeviceAsOpened() const {
  struct stat identity {};
  // fstat also fails on a handle of -1, so CloseHandle does nothing to the system when no
  // descriptor is held.
  if (!FIdentityKnown || fstat(handle, &identity) != 0) return false;
  return static_cast<uint64_t>(identity.st_dev) == FDeviceNumber &&
         static_cast<uint64_t>(identity.st_ino) == FInodeNumber;
}

bool TNorcom::StillAtOpenedPath() const {
  if (!PortOpen || handle < 0 || !FIdentityKnown) return false;
  struct stat node {};
  if (stat(FOpenedPath.c_str(), &node) != 0) return false;
  // An adapter plugged in again can get a new node under the old path, so finding the path isn't
  // enough.
  if (static_cast<uint64_t>(node.st_rdev) != FNodeDevice ||
      static_cast<uint64_t>(node.st_dev) != FDeviceNumber ||
      static_cast<uint64_t>(node.st_ino) != FInodeNumber) {
    return false;
  }
  // A line whose device went away hangs up, also where the node has not been replaced yet.
  pollfd line{handle, POLLIN, 0};
  // A time-out of 0 just takes the present state. An interrupted poll says nothing about the line,
  // so it counts as still there.
  if (poll(&line, 1, 0) < 0) return errno == EINTR;
  return (line.revents & (POLLHUP | POLLNVAL)) == 0;
}

void TNorcom::CloseHandle() {
  // A number that no longer names the device we opened belongs to someone else now.
  if (SameDeviceAsOpened()) {
    // Latency and exclusive mode are put back first, while the descriptor can still be used.
    RestoreLatency();
    if (FExclusiveSet) ioctl(handle, TIOCNXCL);
    close(handle);
  }
  // Cleared even when nothing was closed, so that the next open starts without marks from this
  // one.
  FLowLatencySet = false;
  FExclusiveSet = false;
  handle = -1;
  FIdentityKnown = false;
}
