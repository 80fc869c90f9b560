// The installed tripbook-unit run by an unprivileged user on a pseudo-terminal it may not open, or
// that another process holds exclusively: one line naming the device and the remedy, status 1.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "installed_tree.h"
#include "unit_emulator/emulated_unit.h"

namespace install_test {
namespace {

namespace ue = tools::unit_emulator;

// A pseudo-terminal pair whose slave node gets the mode a case asks for.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
    }
    slave_ = ptsname(master_);
  }
  ~Pty() {
    if (held_ >= 0) close(held_);
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  const std::string& Slave() const { return slave_; }
  // Opens the slave here and claims it exclusively, as a terminal program does.
  void HoldExclusively() {
    held_ = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(held_, 0);
    ASSERT_EQ(ioctl(held_, TIOCEXCL), 0);
  }

 private:
  int master_ = -1;
  int held_ = -1;
  std::string slave_;
};

std::string Program() {
  return (InstalledPrefix() / "bin/tripbook-unit").string();
}

std::string GroupOf(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return "";
  const group* entry = getgrgid(info.st_gid);
  return entry != nullptr ? entry->gr_name : std::to_string(info.st_gid);
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct DeniedCase {
  const char* name;
  mode_t mode;
  bool names_group;  // the group may use the device, so joining it is offered
};

class DeniedPortTest : public ::testing::TestWithParam<DeniedCase> {};

TEST_P(DeniedPortTest, OneLineWithDeviceAndRemedy) {
  const DeniedCase& c = GetParam();
  Pty pty;
  ASSERT_FALSE(pty.Slave().empty());
  // A serial device's group as the system gives it; a user may change only the mode.
  const group* dialout = getgrnam("dialout");
  if (geteuid() == 0 && dialout != nullptr) {
    ASSERT_EQ(chown(pty.Slave().c_str(), 0, dialout->gr_gid), 0);
  }
  ASSERT_EQ(chmod(pty.Slave().c_str(), c.mode), 0);
  const std::string group = GroupOf(pty.Slave());
  // Joining root's group is no remedy to offer.
  const bool names_group = c.names_group && group != "root";

  for (const char* command : {"identify", "journal-usage"}) {
    const cli_test::Finished run = cli_test::RunProgramUnprivileged(
        Program(), {"--port", pty.Slave(), "--no-progress", command});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(cli_test::LineCount(run.err), 1) << run.err;
    EXPECT_TRUE(Contains(run.err, "no access to " + pty.Slave())) << run.err;
    EXPECT_TRUE(Contains(run.err, "udev rule 60-tripbook-unit.rules")) << run.err;
    EXPECT_EQ(Contains(run.err, "join group " + group), names_group) << run.err;
    EXPECT_FALSE(Contains(run.err, "no unit")) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, DeniedPortTest,
                         ::testing::Values(DeniedCase{"NobodyAtAll", 0000, false},
                                           DeniedCase{"OnlyTheGroup", 0060, true},
                                           DeniedCase{"GroupMayOnlyRead", 0040, false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(BusyPortTest, HeldExclusivelyByAnotherProcess) {
  Pty pty;
  ASSERT_FALSE(pty.Slave().empty());
  ASSERT_EQ(chmod(pty.Slave().c_str(), 0666), 0);
  pty.HoldExclusively();

  const cli_test::Finished run = cli_test::RunProgramUnprivileged(
      Program(), {"--port", pty.Slave(), "--no-progress", "identify"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(cli_test::LineCount(run.err), 1) << run.err;
  EXPECT_TRUE(Contains(run.err, pty.Slave() + " is busy")) << run.err;
  EXPECT_FALSE(Contains(run.err, "no access")) << run.err;
  EXPECT_FALSE(Contains(run.err, "no unit")) << run.err;
}

// The same unprivileged run reaches a unit when the mode lets it in: the diagnosis above is
// about the rights, not about the user or the installed program.
TEST(AllowedPortTest, UnprivilegedUserIdentifiesTheUnit) {
  ue::EmulatedUnit unit(ue::UnitKind::kSivrekPic32);
  const std::string slave = unit.SlavePath();
  ASSERT_FALSE(slave.empty());
  ASSERT_EQ(chmod(slave.c_str(), 0666), 0);

  const cli_test::Finished run = cli_test::RunProgramUnprivileged(
      Program(), {"--port", slave, "--no-progress", "--json", "identify"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Contains(run.out, "\"Sivrek\"")) << run.out;
}

}  // namespace
}  // namespace install_test
