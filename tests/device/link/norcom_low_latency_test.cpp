// Low latency on the FTDI bridge: the port asks the driver for it on open, takes it back on
// close, and opens all the same when the driver refuses. The driver is watched through the
// installable settings interface; the port is a real pseudo-terminal found by the USB search.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "device/link/norcom.h"
#include "device/link/norcom_search.h"
#include "device/link/serial_driver.h"
#include "unit_emulator/pty_unit.h"

namespace {

// Checks which driver requests TNorcom makes for low latency, by putting a recording driver and a
// fixed device path in place of the real ones. Opening reads the flags and adds the low latency
// flag if it is missing; closing reads them again and removes it, but only if this port had added
// it. Both replacements are installed through global setters as plain pointers, so they must
// outlive the port and be taken out again after the test.
constexpr int kSpd = 0x0010;  // some other flag the driver already has, left as it is

// A driver that keeps flags per descriptor and records every request.
class RecordingDriver : public SerialDriverSettings {
 public:
  RecordingDriver(std::optional<int> initial, bool refuses_set)
      : initial_(initial), refuses_set_(refuses_set) {}

  // A descriptor that was never set reports the initial flags, and one that was set reports its
  // last value. The request is recorded even when there are no flags to give.
  std::optional<int> Flags(int fd) const override {
    calls.push_back("get");
    fds.push_back(fd);
    if (!initial_) return std::nullopt;
    const auto it = flags.find(fd);
    return it != flags.end() ? it->second : *initial_;
  }
  // A refused request is recorded too, but the stored flags stay as they were.
  bool SetFlags(int fd, int value) const override {
    calls.push_back("set " + std::to_string(value));
    fds.push_back(fd);
    if (refuses_set_) return false;
    flags[fd] = value;
    return true;
  }

  // Mutable because the interface's methods are const, yet have to record.
  mutable std::vector<std::string> calls;
  mutable std::vector<int> fds;
  mutable std::map<int, int> flags;

 private:
  std::optional<int> initial_;
  bool refuses_set_;
};

struct LatencyCase {
  const char* name;
  bool ftdi;
  std::optional<int> initial;  // nothing: the driver keeps no such flags
  bool refuses_set;
  // The exact requests in order; an empty list means that the driver must not be asked at all.
  std::vector<std::string> on_open;
  std::vector<std::string> on_close;
};

void PrintTo(const LatencyCase& c, std::ostream* os) {
  *os << c.name;
}

class LowLatencyTest : public ::testing::TestWithParam<LatencyCase> {
 protected:
  // Runs even when an ASSERT has ended the test early. By then the test's own driver and search
  // are gone, so the global pointers to them have to be cleared.
  ~LowLatencyTest() override {
    SetSerialDriverSettings(nullptr);
    SetUsbSerialSearch(nullptr);
  }
  tools::unit_emulator::PtyUnit unit_;
};

// The requests are compared as decimal text. The other flag, 0x0010, has to be in both, so taking
// low latency back reads "set 16" and not "set 0".
const std::string kSetLow = "set " + std::to_string(kSpd | kSerialLowLatencyFlag);
const std::string kSetBack = "set " + std::to_string(kSpd);

TEST_P(LowLatencyTest, AskedOnOpenAndTakenBackOnClose) {
  const LatencyCase& c = GetParam();
  RecordingDriver driver(c.initial, c.refuses_set);
  SetSerialDriverSettings(&driver);
  const FixedUsbSerialSearch search(unit_.SlavePath(), c.ftdi);
  SetUsbSerialSearch(&search);

  // Declared last so that it is destroyed first, while the driver and the search it may still use
  // exist.
  TNorcom port;
  ASSERT_TRUE(port.OpenPort(9600));
  EXPECT_EQ(port.AttachError, 0);
  EXPECT_EQ(driver.calls, c.on_open);
  for (int fd : driver.fds) EXPECT_EQ(fd, port.handle);
  // Kept because closing resets the port's own handle, while the requests made on closing must
  // still have gone to this descriptor.
  const int handle = port.handle;
  driver.calls.clear();
  driver.fds.clear();
  ASSERT_TRUE(port.ClosePort());
  EXPECT_EQ(driver.calls, c.on_close);
  for (int fd : driver.fds) EXPECT_EQ(fd, handle);
  if (c.initial && !c.refuses_set) {
    EXPECT_EQ(driver.Flags(handle), c.initial);
  }
}

// Only the first case has anything to undo. A flag that was already set belongs to someone else
// and stays, and after a refusal nothing was changed, so closing makes no request in either case.
INSTANTIATE_TEST_SUITE_P(
    Drivers, LowLatencyTest,
    ::testing::Values(
        LatencyCase{"FtdiBridge", true, kSpd, false, {"get", kSetLow}, {"get", kSetBack}},
        LatencyCase{"AlreadyLow", true, kSpd | kSerialLowLatencyFlag, false, {"get"}, {}},
        LatencyCase{"DriverKeepsNoFlags", true, std::nullopt, false, {"get"}, {}},
        LatencyCase{"DriverRefusesTheChange", true, kSpd, true, {"get", kSetLow}, {}},
        LatencyCase{"MicrochipBridgeIsLeftAlone", false, kSpd, false, {}, {}}),
    [](const ::testing::TestParamInfo<LatencyCase>& param_info) { return param_info.param.name; });

TEST(LowLatencyKernelTest, APseudoTerminalRefusesAndTheFtdiPortOpensAnyway) {
  tools::unit_emulator::PtyUnit unit;
  const FixedUsbSerialSearch search(unit.SlavePath(), true);
  SetUsbSerialSearch(&search);
  TNorcom port;
  // An invalid descriptor gives no value, the same answer as a line whose driver keeps no such
  // flags.
  EXPECT_FALSE(KernelSerialDriverSettings().Flags(-1).has_value());
  ASSERT_TRUE(port.OpenPort(250000));
  EXPECT_TRUE(port.ftdi);
  EXPECT_FALSE(KernelSerialDriverSettings().Flags(port.handle).has_value());
  EXPECT_TRUE(port.ClosePort());
  SetUsbSerialSearch(nullptr);
}

TEST(LowLatencyKernelTest, AVanishedFtdiBridgeIsNotAskedAgainOnClose) {
  RecordingDriver driver(kSpd, false);
  SetSerialDriverSettings(&driver);
  auto unit = std::make_unique<tools::unit_emulator::PtyUnit>();
  const FixedUsbSerialSearch search(unit->SlavePath(), true);
  SetUsbSerialSearch(&search);
  TNorcom port;
  ASSERT_TRUE(port.OpenPort(9600));
  unit.reset();  // unplugged
  // The failed read is what discovers the loss and marks the port closed. The ClosePort that
  // follows therefore returns false and must not touch the driver.
  EXPECT_EQ(port.Read(1), 0u);
  EXPECT_FALSE(port.PortOpen);
  driver.calls.clear();
  EXPECT_FALSE(port.ClosePort());
  EXPECT_TRUE(driver.calls.empty());
  SetSerialDriverSettings(nullptr);
  SetUsbSerialSearch(nullptr);
}

}  // namespace
