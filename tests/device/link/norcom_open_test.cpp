// Opening: the raw line, its speed, the codes of failed opens and the fixed-path search.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "device/link/norcom.h"
#include "device/link/norcom_search.h"
#include "open_port_fixture.h"
#include "scratch_folder.h"
#include "unit_emulator/pty_unit.h"

namespace serial_test {
namespace {

using tools::unit_emulator::PtyUnit;

// Opens serial ports on pseudo-terminals and checks the line settings, the speed seen from the
// unit's end, the claim on the line and the code each kind of failure gives. DirectOpen takes a
// path, while OpenPort first asks the installed search for one, so -1 (nothing found) can come
// only from the latter. The further codes follow the steps of opening: -2 when the device cannot
// be opened or claimed, -4 when it is no terminal and -5 when raw mode is refused. After a failure
// the port must look as if it had never been opened, with no descriptor left behind.
int OpenDescriptorCount() {
  int count = 0;
  // The count includes the entries "." and ".." and the descriptor opendir itself uses. That does
  // no harm, as counts are only compared with each other and the extra is the same each time.
  if (DIR* dir = opendir("/proc/self/fd")) {
    while (readdir(dir) != nullptr) ++count;
    closedir(dir);
  }
  return count;
}

// Holds for a port that was closed as well as for one whose opening failed: the buffers are
// released, not just marked unused.
void ExpectClosed(const TNorcom& port) {
  EXPECT_FALSE(port.PortOpen);
  EXPECT_EQ(port.handle, -1);
  EXPECT_TRUE(port.RX_Buffer.empty());
  EXPECT_EQ(port.RX_Buffer_size, 0u);
  EXPECT_EQ(port.TX_Buffer_size, 0u);
}

TEST(NorcomOpen, OpenSetsRawLineBuffersAndTimes) {
  PtyUnit unit;
  TNorcom port;
  ASSERT_TRUE(port.DirectOpen(unit.SlavePath(), 115200));
  EXPECT_TRUE(port.PortOpen);
  EXPECT_GE(port.handle, 0);
  EXPECT_EQ(port.AttachError, 0);
  EXPECT_EQ(port.CurrentBaudrate, 115200u);
  EXPECT_TRUE(port.Portname.empty()) << "only the search names the port";
  EXPECT_EQ(port.RX_Buffer.size(), TNorcom::kBufferSize);
  EXPECT_EQ(port.TX_Buffer.size(), TNorcom::kBufferSize);
  EXPECT_EQ(port.RxCache.size(), TNorcom::kBufferSize);
  EXPECT_EQ(port.RX_Buffer_size, TNorcom::kBufferSize);
  EXPECT_EQ(port.TX_Buffer_size, TNorcom::kBufferSize);
  EXPECT_EQ(port.timeouts.ReadIntervalTimeout, 0u);
  EXPECT_EQ(port.timeouts.ReadTotalTimeoutMultiplier, 2u);
  EXPECT_EQ(port.timeouts.ReadTotalTimeoutConstant, 1000u);
  EXPECT_EQ(port.timeouts.WriteTotalTimeoutMultiplier, 2u);
  EXPECT_EQ(port.timeouts.WriteTotalTimeoutConstant, 1000u);

  termios line{};
  ASSERT_EQ(tcgetattr(port.handle, &line), 0);
  // CSIZE masks the whole size field, so this compares the complete setting and not a single bit.
  EXPECT_EQ(line.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // With HUPCL clear, the last close does not drop the modem control lines; with CLOCAL set below,
  // the line works without a carrier signal.
  EXPECT_EQ(line.c_cflag & (PARENB | CSTOPB | CRTSCTS | HUPCL), 0u);
  EXPECT_EQ(line.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
  EXPECT_EQ(line.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(line.c_iflag & (ICRNL | IXON | IXOFF | ISTRIP), 0u);
  EXPECT_EQ(line.c_oflag & OPOST, 0u);
  // With both at 0, read() returns at once with whatever is there, even nothing. Any waiting for
  // bytes has to be done by the port itself.
  EXPECT_EQ(line.c_cc[VMIN], 0);
  EXPECT_EQ(line.c_cc[VTIME], 0);

  // Bytes pass unchanged in both directions, line ends included.
  const std::vector<uint8_t> bytes{0x0D, 0x0A, 0x11, 0x13, 0x03, 0x7F, 0x00, 0xFF};
  unit.Send(bytes);
  ASSERT_EQ(port.Read(static_cast<uint32_t>(bytes.size())), bytes.size());
  EXPECT_EQ(std::vector<uint8_t>(port.RX_Buffer.begin(), port.RX_Buffer.begin() + 8), bytes);
  // Write takes only a length and sends from the start of TX_Buffer, so the bytes must be put
  // there first. Read likewise leaves its bytes at the start of RX_Buffer.
  std::copy(bytes.begin(), bytes.end(), port.TX_Buffer.begin());
  ASSERT_TRUE(port.Write(static_cast<uint32_t>(bytes.size())));
  ASSERT_TRUE(unit.WaitForReceived(bytes.size(), std::chrono::seconds(3)));
  EXPECT_EQ(unit.Received(), bytes);

  EXPECT_TRUE(port.ClosePort());
  ExpectClosed(port);
  // Closing a port that is already closed is harmless but reports false.
  EXPECT_FALSE(port.ClosePort());
}

struct SpeedCase {
  const char* name;
  uint32_t rate;
  bool arbitrary;  // beyond the standard calls: set through the arbitrary-rate interface
};

void PrintTo(const SpeedCase& c, std::ostream* os) {
  *os << c.name;
}

class NorcomSpeedTest : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(NorcomSpeedTest, UnitSeesTheRequestedRate) {
  const SpeedCase& c = GetParam();
  PtyUnit unit;
  TNorcom port;
  ASSERT_TRUE(port.DirectOpen(unit.SlavePath(), c.rate));
  EXPECT_EQ(port.CurrentBaudrate, c.rate);
  // Asked from the unit's end of the pseudo-terminal, so it shows what really reached the line and
  // not just what the port remembers.
  auto line = unit.Line();
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(line->rate, c.rate);
  EXPECT_EQ(line->arbitrary_rate, c.arbitrary);
  EXPECT_TRUE(port.ClosePort());
}

// 9600 and 115200 have constants of their own in termios. 250000 and 74880 have none and need the
// interface for arbitrary rates.
INSTANTIATE_TEST_SUITE_P(Rates, NorcomSpeedTest,
                         ::testing::Values(SpeedCase{"Standard9600", 9600, false},
                                           SpeedCase{"Standard115200", 115200, false},
                                           SpeedCase{"Arbitrary250000", 250000, true},
                                           SpeedCase{"Arbitrary74880", 74880, true}),
                         [](const ::testing::TestParamInfo<SpeedCase>& param_info) {
                           return param_info.param.name;
                         });

using BaudrateTest = OpenPortTest;

TEST_F(BaudrateTest, ChangingSpeedKeepsCachedBytes) {
  const std::vector<uint8_t> sent = Pattern(10);
  unit_.Send(sent);
  // All ten bytes must have arrived before the first read. That read returns four and moves the
  // other six into the port's own cache, where the speed change cannot discard them.
  ASSERT_TRUE(WaitForRxQue(10));
  ASSERT_EQ(port_.Read(4), 4u);

  ASSERT_TRUE(port_.Baudrate(250000));
  EXPECT_EQ(port_.CurrentBaudrate, 250000u);
  EXPECT_EQ(unit_.Line()->rate, 250000u);
  // Going from an arbitrary rate back to a standard one must also clear the arbitrary setting, or
  // the line would still report it.
  ASSERT_TRUE(port_.Baudrate(19200));
  EXPECT_EQ(port_.CurrentBaudrate, 19200u);
  EXPECT_EQ(unit_.Line()->rate, 19200u);
  EXPECT_FALSE(unit_.Line()->arbitrary_rate);

  // The first four bytes were handed out before the change, so bytes 4 to 9 remain.
  ASSERT_EQ(port_.Read(6), 6u);
  EXPECT_EQ(Received(6), std::vector<uint8_t>(sent.begin() + 4, sent.end()));
}

TEST_F(BaudrateTest, ChangingSpeedDiscardsWhatTheDriverHolds) {
  // Nothing is read before the change here, so all ten bytes are still with the driver and are
  // lost, in contrast to cached ones.
  unit_.Send(Pattern(10));
  ASSERT_TRUE(WaitForRxQue(10));
  ASSERT_TRUE(port_.Baudrate(57600));
  EXPECT_EQ(port_.RxQue(), 0u);
}

TEST(NorcomOpen, LineWithoutModemControlStillOpens) {
  // A pseudo-terminal refuses the modem-control requests that opening makes.
  PtyUnit unit;
  TNorcom port;
  ASSERT_TRUE(port.DirectOpen(unit.SlavePath(), 9600));
  // The refusal shows in the return value only; the port stays open and usable.
  EXPECT_FALSE(port.DTR(true));
  EXPECT_FALSE(port.RTS(true));
  EXPECT_TRUE(port.PortOpen);
  EXPECT_TRUE(port.ClosePort());
}

struct FailedOpenCase {
  const char* name;
  std::string path;
  int32_t attach_error;
};

void PrintTo(const FailedOpenCase& c, std::ostream* os) {
  *os << c.name;
}

class NorcomFailedOpenTest : public ::testing::TestWithParam<FailedOpenCase> {};

TEST_P(NorcomFailedOpenTest, GivesItsCodeAndLeavesNothingOpen) {
  const FailedOpenCase& c = GetParam();
  TNorcom port;
  // Matters most for the -4 cases, where the device did open and its descriptor has to be closed
  // again before returning.
  const int before = OpenDescriptorCount();
  EXPECT_FALSE(port.DirectOpen(c.path, 9600));
  EXPECT_EQ(port.AttachError, c.attach_error);
  ExpectClosed(port);
  EXPECT_EQ(OpenDescriptorCount(), before);
}

// The cases are made before any test runs, so the file lives in a folder of the program's own.
std::string RegularFile() {
  // Static, so the file is made once and the folder object lasts until the program ends, well
  // after the test that opens the file.
  static const test_support::ScratchFolder folder;
  static const std::string path = folder.Write("plain-file", {});
  return path;
}

// A missing path and a directory fail in open() itself and give -2. /dev/null and a plain file can
// be opened but are not terminals, which gives -4.
INSTANTIATE_TEST_SUITE_P(Paths, NorcomFailedOpenTest,
                         ::testing::Values(FailedOpenCase{"Missing", "/dev/no-such-serial-device",
                                                          -2},
                                           FailedOpenCase{"Directory", "/dev", -2},
                                           FailedOpenCase{"NotATerminalDevice", "/dev/null", -4},
                                           FailedOpenCase{"RegularFile", RegularFile(), -4}),
                         [](const ::testing::TestParamInfo<FailedOpenCase>& param_info) {
                           return param_info.param.name;
                         });

// Whether the line is exclusive (TIOCEXCL), asked through a descriptor of the test's own.
bool LineIsExclusive(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  // The kernel refuses an ordinary process on an exclusive line with EBUSY, which already answers
  // the question. A privileged process gets in and has to ask with TIOCGEXCL. Any other failure
  // counts as not exclusive.
  if (fd < 0) return errno == EBUSY;
  int exclusive = 0;
  const bool asked = ioctl(fd, TIOCGEXCL, &exclusive) == 0;
  close(fd);
  return asked && exclusive != 0;
}

TEST(NorcomClaim, ASecondPortOnTheLineIsRefusedUntilTheFirstCloses) {
  PtyUnit unit;
  TNorcom first;
  TNorcom second;
  ASSERT_TRUE(first.DirectOpen(unit.SlavePath(), 9600));
  EXPECT_TRUE(LineIsExclusive(unit.SlavePath()));
  // Taken while the first port is open, so that only descriptors left by the second would change
  // the count.
  const int before = OpenDescriptorCount();
  EXPECT_FALSE(second.DirectOpen(unit.SlavePath(), 9600));
  EXPECT_EQ(second.AttachError, -2);
  // Either code will do. EBUSY is what open() gives an ordinary process on an exclusive line; a
  // privileged one passes that check, so its refusal may come as EWOULDBLOCK.
  EXPECT_TRUE(second.AttachErrno == EWOULDBLOCK || second.AttachErrno == EBUSY)
      << second.AttachErrno;
  ExpectClosed(second);
  EXPECT_EQ(OpenDescriptorCount(), before);
  EXPECT_TRUE(first.PortOpen);

  // Closing gives the line back whole: not exclusive, and free for the next port.
  EXPECT_TRUE(first.ClosePort());
  EXPECT_FALSE(LineIsExclusive(unit.SlavePath()));
  ASSERT_TRUE(second.DirectOpen(unit.SlavePath(), 9600));
  // The successful open must also clear the error number left by the refused attempt.
  EXPECT_EQ(second.AttachErrno, 0);
  EXPECT_TRUE(second.ClosePort());
}

TEST(NorcomClaim, ALineAnotherProgramMadeExclusiveIsBusyAlsoForRoot) {
  PtyUnit unit;
  const int held = open(unit.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // The kernel does not enforce this against root, whose open() succeeds all the same. The port
  // must then find the exclusive mark itself and still report EBUSY.
  ASSERT_EQ(ioctl(held, TIOCEXCL), 0);
  TNorcom port;
  EXPECT_FALSE(port.DirectOpen(unit.SlavePath(), 9600));
  EXPECT_EQ(port.AttachError, -2);
  EXPECT_EQ(port.AttachErrno, EBUSY);
  ExpectClosed(port);
  // The other program's hold is left as it was.
  int exclusive = 0;
  // The refused port must not have cleared the mark on its way out, as it belongs to the line and
  // not to a descriptor.
  ASSERT_EQ(ioctl(held, TIOCGEXCL, &exclusive), 0);
  EXPECT_NE(exclusive, 0);
  close(held);
}

TEST(NorcomClaim, AClosedPortIsNotAtAnyPath) {
  PtyUnit unit;
  TNorcom port;
  EXPECT_FALSE(port.StillAtOpenedPath());
  ASSERT_TRUE(port.DirectOpen(unit.SlavePath(), 9600));
  EXPECT_TRUE(port.StillAtOpenedPath());
  EXPECT_TRUE(port.ClosePort());
  EXPECT_FALSE(port.StillAtOpenedPath());
}

// An empty handler differs from SIG_IGN: with the signal ignored, the kernel would let a
// background process change the terminal and the open would succeed.
extern "C" void IgnoreStop(int) {}

// Raw mode cannot be set from a background process group of the terminal's session: the
// terminal refuses the change. Run in a forked session so the test's own terminal is untouched.
TEST(NorcomOpen, RawModeRefusedGivesMinusFive) {
  PtyUnit unit;
  const pid_t leader = fork();
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    // Session leader with the unit's line as controlling terminal.
    if (setsid() < 0) _exit(100);
    // Opened without O_NOCTTY on purpose: a session leader without a terminal gets this one as its
    // controlling terminal, and its own group becomes the foreground group.
    const int terminal = open(unit.SlavePath().c_str(), O_RDWR);
    if (terminal < 0) _exit(101);
    const pid_t background = fork();
    if (background < 0) _exit(102);
    if (background == 0) {
      // A process group of its own puts this child in the background of the session, which is what
      // makes the terminal refuse the change.
      if (setpgid(0, 0) != 0) _exit(103);
      struct sigaction action {};
      // The default action for SIGTTOU would stop the child, and the waits above it would never
      // end. As sa_flags is zero, SA_RESTART is not set and the call is interrupted instead of
      // repeated.
      action.sa_handler = IgnoreStop;  // caught, not restarted: the change fails at once
      sigaction(SIGTTOU, &action, nullptr);
      TNorcom port;
      const bool opened = port.DirectOpen(unit.SlavePath(), 9600);
      // The exit status carries the result: -5 becomes 5, while 100 to 105 mark a failed setup or
      // an open that succeeded. _exit keeps the forked copy from running the test program's own
      // exit handlers.
      _exit(opened ? 104 : -port.AttachError);
    }
    int status = 0;
    if (waitpid(background, &status, 0) != background || !WIFEXITED(status)) _exit(105);
    // Hands the child's status on, since the test can wait only for the leader, its direct child.
    _exit(WEXITSTATUS(status));
  }
  int status = 0;
  ASSERT_EQ(waitpid(leader, &status, 0), leader);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);
}

// The search installed for one test: a fixed device path.
class FixedSearchTest : public ::testing::Test {
 protected:
  // Only the address is passed on, so the search must live for as long as ports may use it.
  // TearDown takes it out even after a failed ASSERT.
  void Install(const UsbSerialSearch& search) { SetUsbSerialSearch(&search); }
  void TearDown() override { SetUsbSerialSearch(nullptr); }
};

TEST_F(FixedSearchTest, OpenPortOpensTheGivenDeviceAndKeepsItOpen) {
  PtyUnit unit;
  const FixedUsbSerialSearch search(unit.SlavePath(), true);
  Install(search);
  TNorcom port;
  ASSERT_TRUE(port.OpenPort(115200));
  EXPECT_EQ(port.AttachError, 0);
  EXPECT_EQ(port.Portname, unit.SlavePath());
  EXPECT_TRUE(port.ftdi);
  EXPECT_EQ(unit.Line()->rate, 115200u);

  // Already open: true at once, without searching again.
  const FixedUsbSerialSearch nothing("/dev/no-such-serial-device");
  Install(nothing);
  // The new rate is ignored as well: the port keeps 115200 and its name.
  EXPECT_TRUE(port.OpenPort(9600));
  EXPECT_EQ(port.Portname, unit.SlavePath());
  EXPECT_EQ(port.CurrentBaudrate, 115200u);
  EXPECT_TRUE(port.ClosePort());
}

TEST_F(FixedSearchTest, NoDeviceGivesEmptyNameAndMinusOne) {
  const FixedUsbSerialSearch nothing("/dev/no-such-serial-device", true);
  Install(nothing);
  TNorcom port;
  // Set beforehand to show that a search that finds nothing clears it, even though this search
  // would have reported an FTDI bridge.
  port.ftdi = true;
  EXPECT_FALSE(port.FindPortName());
  EXPECT_FALSE(port.ftdi);
  EXPECT_TRUE(port.Portname.empty());
  EXPECT_FALSE(port.OpenPort(9600));
  EXPECT_EQ(port.AttachError, -1);
  ExpectClosed(port);
}

TEST_F(FixedSearchTest, DeviceVanishingBetweenSearchAndOpen) {
  // The host knows the unit by a stable link, as udev makes them in /dev/serial/by-id; on
  // unplugging, the unit's pseudo-terminal goes away and so does the link. (The bare
  // /dev/pts/N number could be handed to another test's terminal at once.)
  auto unit = std::make_unique<PtyUnit>();
  const test_support::ScratchFolder scratch;
  const std::string link = scratch.File("norcom-unit");
  ASSERT_EQ(symlink(unit->SlavePath().c_str(), link.c_str()), 0);
  const FixedUsbSerialSearch search(link);
  Install(search);
  TNorcom port;
  ASSERT_TRUE(port.FindPortName());
  EXPECT_EQ(port.Portname, link);

  unit.reset();
  ASSERT_EQ(unlink(link.c_str()), 0);

  // The remembered name no longer leads anywhere, so opening it directly gives -2. OpenPort
  // searches again, finds nothing and gives -1.
  EXPECT_FALSE(port.DirectOpen(port.Portname, 9600));
  EXPECT_EQ(port.AttachError, -2);
  ExpectClosed(port);
  EXPECT_FALSE(port.OpenPort(9600));
  EXPECT_EQ(port.AttachError, -1);
}

}  // namespace
}  // namespace serial_test
