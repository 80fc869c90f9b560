// Creating and destroying the device object: defaults, ownership, the
// process-wide serial port.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "build_settings.h"
#include "device/link/norcom.h"
#include "device_object_fixture.h"

namespace {

using LifecycleTest = DeviceObjectTest;

// The fixture creates the object before the test body, so these are the values straight after
// construction.
TEST_F(LifecycleTest, FreshObjectIsEmptyWithConfiguredWebServer) {
  const TPathvaneSivrek& d = *device_;
  EXPECT_FALSE(d.Cancelled.load());
  EXPECT_EQ(d.Memo.load(), nullptr);
  EXPECT_EQ(d.Bar.load(), nullptr);
  EXPECT_EQ(d.Status.load(), nullptr);
  EXPECT_EQ(d.Http, nullptr);
  EXPECT_EQ(d.ftp, nullptr);
  EXPECT_EQ(d.Rest, nullptr);
  EXPECT_EQ(d.MemoT, nullptr);
  EXPECT_EQ(d.BarT, nullptr);
  EXPECT_EQ(d.StatusT, nullptr);

  EXPECT_FALSE(d.IsConnected);
  EXPECT_FALSE(d.IsSivrek);
  EXPECT_FALSE(d.IsPathvane);
  EXPECT_EQ(d.IsModel, 0);
  EXPECT_EQ(d.Error, 0);
  EXPECT_EQ(d.ErrorString, "");
  EXPECT_EQ(d.GPSUARTErrors, 0);
  EXPECT_EQ(d.FlashReadChunks, 0);
  EXPECT_EQ(d.UtBufferPtr, 0);
  EXPECT_EQ(d.Portname, "");
  EXPECT_EQ(d.LastPortname, "");
  EXPECT_EQ(d.AttachedPort, "");
  EXPECT_EQ(d.UnitNameString, "");
  EXPECT_EQ(d.UnitVersionString, "");

  EXPECT_TRUE(d.LogData.empty());
  EXPECT_TRUE(d.lb.empty());
  EXPECT_EQ(d.lb_size, 0u);
  EXPECT_TRUE(d.BannedList.empty());
  EXPECT_FALSE(d.FirmwareListUsed);
  EXPECT_TRUE(d.FirmwareList.empty());
  EXPECT_EQ(d.NumFW, 0);
  EXPECT_FALSE(d.DatabaseListUsed);
  EXPECT_TRUE(d.DatabaseList.empty());
  EXPECT_EQ(d.NumDB, 0);
  EXPECT_FALSE(d.PersonalCamListUsed);
  EXPECT_TRUE(d.PersonalCamList.empty());
  EXPECT_EQ(d.NumPC, 0);
  EXPECT_FALSE(d.SivrekTxt_Loaded);
  EXPECT_FALSE(d.sivrektxt.has_value());
  EXPECT_EQ(d.MainProgram, 0);  // the host sets it

  EXPECT_EQ(d.WebServer, std::string(build_settings::kWebServerUrl));
  EXPECT_EQ(d.WebServer.back(), '/');
}

TEST_F(LifecycleTest, FreshObjectHasZeroedImagesAndBuffers) {
  const TPathvaneSivrek& d = *device_;
  // The assertion ends the test at the first nonzero byte instead of reporting every one.
  for (uint8_t b : d.SivrekEE._byte()) ASSERT_EQ(b, 0);
  for (uint8_t b : d.UtBuffer) ASSERT_EQ(b, 0);
  for (uint8_t b : d.InBuffer) ASSERT_EQ(b, 0);
  EXPECT_EQ(d.Sivrek300.h, 0u);
  EXPECT_EQ(d.Pathvane_Type.CheckNum, 0u);
  EXPECT_EQ(d.SivrekErrorFlags.flags, 0);
  EXPECT_EQ(d.SivrekFlashRecords, 0);
  EXPECT_FALSE(d.SivrekFlashRecord.Cam.InUse);
}

// Norcom() returns the process-wide port: the device's constructor installs it and the destructor
// takes it away.
TEST_F(LifecycleTest, CreateInstallsAClosedSerialPortAndDestroyReleasesIt) {
  ASSERT_NE(Norcom(), nullptr);
  EXPECT_FALSE(Norcom()->PortOpen);
  device_.reset();
  EXPECT_EQ(Norcom(), nullptr);
}

// The newer object replaces the process-wide port, so the older destructor may clear it only if it
// is still its own. Clearing it regardless would leave the newer object without a port.
TEST_F(LifecycleTest, DestroyingAnOlderObjectLeavesTheNewerObjectsPort) {
  auto newer = std::make_unique<TPathvaneSivrek>();
  TNorcom* newer_port = Norcom();
  ASSERT_NE(newer_port, nullptr);
  device_.reset();
  EXPECT_EQ(Norcom(), newer_port);
  newer.reset();
  EXPECT_EQ(Norcom(), nullptr);
}

// Reports its own destruction through a flag that belongs to the test. The flag must outlive the
// connection, so the test has to destroy the device before the flag goes out of scope.
class ProbeRestConnection : public service::TDSRestConnection {
 public:
  explicit ProbeRestConnection(bool& released) : released_(released) {}
  ~ProbeRestConnection() override { released_ = true; }

 private:
  bool& released_;
};

// The device owns Rest but borrows Memo, Bar and Status, so its destructor must release the first
// and leave the others alone.
TEST_F(LifecycleTest, DestroyReleasesRestAndLeavesBorrowedHooksAlone) {
  bool rest_released = false;
  device_->Rest = std::make_unique<ProbeRestConnection>(rest_released);
  AttachHooks();
  device_->HideVisual();  // the shadows hold the hooks too
  device_->RestoreVisual();
  device_.reset();
  EXPECT_TRUE(rest_released);
  // The hooks are still usable (the sanitizer preset would report a release).
  memo_.AppendLine("kvar");
  status_.Add("kvar");
  bar_.SetValue(1);
  EXPECT_EQ(memo_.lines.size(), 1u);
  EXPECT_EQ(status_.lines.size(), 1u);
}

// Destruction writes nothing to the attached hooks, also when there is no Rest to release.
TEST_F(LifecycleTest, DestroyWithoutRestReleasesNothingElse) {
  AttachHooks();
  device_.reset();
  EXPECT_TRUE(memo_.lines.empty());
  EXPECT_TRUE(status_.lines.empty());
  EXPECT_TRUE(bar_.values.empty());
}

// A pseudo-terminal pair whose slave side the port can open.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    // The slave side can be opened only after grantpt and unlockpt. If a step fails the path stays
    // empty, which the tests assert against before they use it.
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      const char* name = ptsname(master_);
      // ptsname returns a pointer to static storage, so the name is copied at once.
      if (name != nullptr) slave_path_ = name;
    }
  }
  ~PseudoTerminal() {
    // The master must stay open while the port uses the slave side; closing it hangs up the line.
    if (master_ >= 0) close(master_);
  }
  const std::string& SlavePath() const { return slave_path_; }

 private:
  int master_ = -1;
  std::string slave_path_;
};

TEST_F(LifecycleTest, DisconnectClosesTheOpenPortAndKeepsTheIdentifiedPortName) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.SlavePath().empty());
  // Opens the port directly, and the lines below set the state that a real connection would leave,
  // so no unit has to answer.
  ASSERT_TRUE(Norcom()->DirectOpen(pty.SlavePath(), 9600));
  device_->IsConnected = true;
  device_->IsSivrek = true;
  device_->Portname = pty.SlavePath();

  EXPECT_TRUE(device_->Disconnect());
  EXPECT_FALSE(device_->IsConnected);
  EXPECT_FALSE(Norcom()->PortOpen);
  EXPECT_EQ(device_->Portname, "");
  // The name moves from Portname to LastPortname, so it can still be found after the disconnect.
  EXPECT_EQ(device_->LastPortname, pty.SlavePath());
  EXPECT_TRUE(device_->IsSivrek);  // family flags stay until the next connection
}

// Without IsConnected the call still reports success but leaves both names as they are.
TEST_F(LifecycleTest, DisconnectWithoutConnectionDoesNothing) {
  device_->Portname = "/dev/ttyUSB0";
  EXPECT_TRUE(device_->Disconnect());
  EXPECT_EQ(device_->Portname, "/dev/ttyUSB0");
  EXPECT_EQ(device_->LastPortname, "");
}

// IsConnected is never set here, so the destructor must close the port whether or not a unit was
// identified.
TEST_F(LifecycleTest, DestroyClosesAPortLeftOpen) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.SlavePath().empty());
  TNorcom* port = Norcom();
  ASSERT_TRUE(port->DirectOpen(pty.SlavePath(), 9600));
  // Read before the reset, because the port object goes away together with the device. fcntl on a
  // closed descriptor then returns -1.
  const int handle = port->handle;
  device_.reset();
  // The descriptor was closed, not leaked.
  EXPECT_EQ(fcntl(handle, F_GETFD), -1);
}

}  // namespace
