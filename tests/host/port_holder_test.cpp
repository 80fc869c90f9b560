// Naming the program that holds a port: a child process holds a pseudo-terminal with the serial
// port's claim (found in /proc/locks) or only opened exclusively (found among its descriptors).
#include "host/port_holder.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "host/port_access.h"

namespace {

// A pseudo-terminal whose slave a child process opens and holds until the holder goes.
class HeldTerminal {
 public:
  explicit HeldTerminal(bool claim) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = ptsname(master_);
    int ready[2];
    int release[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(release, O_CLOEXEC) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      // Only async-signal-safe calls: the test program has threads.
      close(ready[0]);
      close(release[1]);
      const int fd = open(slave_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      const bool held =
          fd >= 0 && (claim ? flock(fd, LOCK_EX | LOCK_NB) == 0 : ioctl(fd, TIOCEXCL) == 0);
      const char answer = held ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      char ignored = 0;
      while (read(release[0], &ignored, 1) < 0 && errno == EINTR) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char answer = 0;
    held_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
  }
  ~HeldTerminal() {
    if (release_ >= 0) close(release_);
    if (child_ > 0) waitpid(child_, nullptr, 0);
    if (master_ >= 0) close(master_);
  }
  HeldTerminal(const HeldTerminal&) = delete;
  HeldTerminal& operator=(const HeldTerminal&) = delete;

  bool Held() const { return held_; }
  pid_t Holder() const { return child_; }
  const std::string& Slave() const { return slave_; }

 private:
  int master_ = -1;
  int release_ = -1;
  pid_t child_ = -1;
  bool held_ = false;
  std::string slave_;
};

struct HoldCase {
  const char* name;
  bool claim;  // flock as the serial port takes it; else TIOCEXCL alone
};

class PortHolderTest : public ::testing::TestWithParam<HoldCase> {};

TEST_P(PortHolderTest, NamesTheHoldingProcess) {
  HeldTerminal terminal(GetParam().claim);
  ASSERT_TRUE(terminal.Held());
  const std::optional<host::PortHolder> holder = host::FindPortHolder(terminal.Slave());
  ASSERT_TRUE(holder.has_value());
  EXPECT_EQ(holder->pid, terminal.Holder());
  // A fork runs under the test program's name.
  EXPECT_EQ(holder->program, program_invocation_short_name);

  const host::PortAccessCheck check = host::CheckPortAccess(terminal.Slave(), true);
  EXPECT_EQ(check.access, host::PortAccess::kBusy);
  EXPECT_EQ(host::AccessProblemLine(terminal.Slave(), check),
            terminal.Slave() + " is busy: " + program_invocation_short_name + " (process " +
                std::to_string(terminal.Holder()) + ") holds it; close that program and try again");
}

INSTANTIATE_TEST_SUITE_P(Holds, PortHolderTest,
                         ::testing::Values(HoldCase{"Claimed", true},
                                           HoldCase{"OnlyExclusive", false}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(PortHolderTest, NobodyHoldsAFreeTerminalOrAMissingPath) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  EXPECT_FALSE(host::FindPortHolder(ptsname(master)).has_value());
  EXPECT_EQ(host::CheckPortAccess(ptsname(master), true).access, host::PortAccess::kMayOpen);
  close(master);
  EXPECT_FALSE(host::FindPortHolder("/dev/no-such-serial-device").has_value());
}

}  // namespace
