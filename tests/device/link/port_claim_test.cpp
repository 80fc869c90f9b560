// The unit's claim in /run/lock: its key and file name, taking and letting go of it, what it does
// with files it did not make, and the serial port keeping it across a restart's close.
#include "device/link/port_claim.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "device/link/norcom.h"
#include "scratch_folder.h"
#include "unit_emulator/emulated_unit.h"

namespace serial_test {
namespace {

namespace ue = tools::unit_emulator;

bool Exists(const std::string& file) {
  struct stat node {};
  return lstat(file.c_str(), &node) == 0;
}

// A key no other test, checkout or run uses.
std::string OwnKey(const test_support::ScratchFolder& folder) {
  return "path-" + folder.File("ttyACM0");
}

struct FileCase {
  const char* name;
  std::string key;
  std::string file;
};

void PrintTo(const FileCase& c, std::ostream* os) {
  *os << c.name;
}

class PortClaimFileTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(PortClaimFileTest, NamesOneFileInTheFolder) {
  EXPECT_EQ(PortClaimFile(GetParam().key), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PortClaimFileTest,
    ::testing::Values(
        FileCase{"UsbPlace", "usb-1-2.3", "/run/lock/tripbook-unit.usb-1-2.3.lock"},
        FileCase{"Path", "path-/tmp/unit x/ttyACM0",
                 "/run/lock/tripbook-unit.path-%2Ftmp%2Funit%20x%2FttyACM0.lock"},
        FileCase{"UpOutOfTheFolder", "path-/../../etc/passwd",
                 "/run/lock/tripbook-unit.path-%2F..%2F..%2Fetc%2Fpasswd.lock"},
        FileCase{"Percent", "path-/a%2F", "/run/lock/tripbook-unit.path-%2Fa%252F.lock"},
        FileCase{"Long", "path-/" + std::string(200, 'a'),
                 "/run/lock/tripbook-unit.sha256-"
                 "50A95E0F2458E843F61BBB6D1D2FD892A48A1C03F7BAA5C5509B887E067D157C.lock"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PortClaimKey, APortWithoutUsbParentIsNamedByTheAbsolutePathItIsReachedBy) {
  ue::EmulatedUnit unit(ue::UnitKind::kSivrekPic32);
  // The link, not the pseudo-terminal behind it: that changes when the unit comes back.
  EXPECT_EQ(PortClaimKey(unit.Path()), "path-" + unit.Path());
  const std::filesystem::path link(unit.Path());
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(link.parent_path());
  const std::string relative = PortClaimKey("./" + link.filename().string());
  std::filesystem::current_path(before);
  EXPECT_EQ(relative, "path-" + unit.Path());
  // The pseudo-terminal by its own name: its number is soon another program's terminal.
  EXPECT_EQ(PortClaimKey(std::filesystem::canonical(unit.Path()).string()), "");
  // Any other device without a USB parent, a built-in serial port say, keeps its name.
  EXPECT_EQ(PortClaimKey("/dev/null"), "path-/dev/null");
  unit.Unplug();
  EXPECT_EQ(PortClaimKey(unit.Path()), "");
}

TEST(PortClaim, IsHeldByOneUntilLetGoAndLeavesNoFile) {
  test_support::ScratchFolder folder;
  const std::string key = OwnKey(folder);
  const std::string file = PortClaimFile(key);
  PortClaim first;
  PortClaim second;
  ASSERT_EQ(first.Take(key), PortClaim::Outcome::kTaken);
  EXPECT_TRUE(first.Held());
  EXPECT_EQ(first.Key(), key);
  ASSERT_TRUE(Exists(file));
  // A claim is one open file: another one, in this program or another, is refused.
  EXPECT_EQ(second.Take(key), PortClaim::Outcome::kHeld);
  EXPECT_FALSE(second.Held());
  EXPECT_EQ(second.Key(), "");

  first.Release();
  EXPECT_FALSE(first.Held());
  EXPECT_FALSE(Exists(file));
  EXPECT_EQ(second.Take(key), PortClaim::Outcome::kTaken);
  {
    PortClaim third;
    EXPECT_EQ(third.Take(key), PortClaim::Outcome::kHeld);
  }
  second.Release();
  EXPECT_FALSE(Exists(file));
}

TEST(PortClaim, EveryUserCanOpenTheFileWhateverTheUmask) {
  test_support::ScratchFolder folder;
  const std::string key = OwnKey(folder);
  const mode_t before = umask(077);
  PortClaim claim;
  const PortClaim::Outcome outcome = claim.Take(key);
  umask(before);
  ASSERT_EQ(outcome, PortClaim::Outcome::kTaken);
  struct stat node {};
  ASSERT_EQ(lstat(PortClaimFile(key).c_str(), &node), 0);
  EXPECT_TRUE(S_ISREG(node.st_mode));
  EXPECT_EQ(node.st_mode & 0777, 0644U);
}

TEST(PortClaim, AFileLeftWithoutItsHolderIsTakenAndThenRemoved) {
  test_support::ScratchFolder folder;
  const std::string key = OwnKey(folder);
  const std::string file = PortClaimFile(key);
  // What a program that died leaves: the file, with no lock on it.
  const int left = open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(left, 0);
  close(left);
  PortClaim claim;
  EXPECT_EQ(claim.Take(key), PortClaim::Outcome::kTaken);
  claim.Release();
  EXPECT_FALSE(Exists(file));
}

TEST(PortClaim, ALinkInTheFilesPlaceIsNeverFollowed) {
  test_support::ScratchFolder folder;
  const std::string key = OwnKey(folder);
  const std::string file = PortClaimFile(key);
  const std::string target = folder.File("target");
  ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
  PortClaim claim;
  EXPECT_EQ(claim.Take(key), PortClaim::Outcome::kUnavailable);
  EXPECT_FALSE(claim.Held());
  EXPECT_FALSE(Exists(target)) << "created through the link";
  // The link stays for its maker to remove.
  EXPECT_TRUE(Exists(file));
  unlink(file.c_str());
}

TEST(PortClaim, AFileLockedByAnotherOpenIsHeld) {
  test_support::ScratchFolder folder;
  const std::string key = OwnKey(folder);
  const std::string file = PortClaimFile(key);
  const int other = open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
  PortClaim claim;
  EXPECT_EQ(claim.Take(key), PortClaim::Outcome::kHeld);
  // The other holder's file is left alone.
  EXPECT_TRUE(Exists(file));
  unlink(file.c_str());
  close(other);
}

// The serial port: the claim outlives CloseForRestart, not ClosePort.
TEST(NorcomClaim, TheUnitStaysClaimedWhileItRestartsUntilThePortCloses) {
  ue::UnitDescription description = ue::DescribeUnit(ue::UnitKind::kSivrekPic32);
  ue::EmulatedUnit unit(description);
  const std::string file = PortClaimFile(PortClaimKey(unit.Path()));
  TNorcom first;
  TNorcom second;
  ASSERT_TRUE(first.DirectOpen(unit.Path(), 9600));
  EXPECT_TRUE(Exists(file));
  ASSERT_TRUE(first.CloseForRestart());
  EXPECT_FALSE(first.PortOpen);
  // The unit leaves the bus and comes back on a new pseudo-terminal, at the same path.
  unit.Unplug();
  unit.PlugIn();
  EXPECT_FALSE(second.DirectOpen(unit.Path(), 9600));
  EXPECT_EQ(second.AttachError, -2);
  EXPECT_EQ(second.AttachErrno, EWOULDBLOCK);
  EXPECT_FALSE(second.PortOpen);

  // The holder passes its own claim, and a failed try leaves it held.
  ASSERT_TRUE(first.DirectOpen(unit.Path(), 9600)) << first.AttachErrno;
  EXPECT_TRUE(first.ClosePort());
  EXPECT_FALSE(Exists(file));
  ASSERT_TRUE(second.DirectOpen(unit.Path(), 9600)) << second.AttachErrno;
  EXPECT_TRUE(second.ClosePort());
}

TEST(NorcomClaim, AClaimTakenForAFailedOpenIsLetGo) {
  test_support::ScratchFolder folder;
  // A node that is no terminal: the open gets past the claim and fails later.
  const std::string path = folder.Write("not-a-tty", {1, 2, 3});
  TNorcom port;
  EXPECT_FALSE(port.DirectOpen(path, 9600));
  EXPECT_FALSE(Exists(PortClaimFile(PortClaimKey(path))));
  PortClaim claim;
  EXPECT_EQ(claim.Take(PortClaimKey(path)), PortClaim::Outcome::kTaken);
}

TEST(NorcomClaim, ClosingAPortWhoseDeviceWentLetsGoOfTheClaim) {
  ue::EmulatedUnit unit(ue::UnitKind::kSivrekPic32);
  const std::string key = PortClaimKey(unit.Path());
  TNorcom port;
  ASSERT_TRUE(port.DirectOpen(unit.Path(), 9600));
  port.DeviceGone();
  PortClaim claim;
  EXPECT_EQ(claim.Take(key), PortClaim::Outcome::kHeld) << "a vanished device keeps the claim";
  EXPECT_FALSE(port.ClosePort());
  EXPECT_EQ(claim.Take(key), PortClaim::Outcome::kTaken);
}

}  // namespace
}  // namespace serial_test
