// A port the user may not open, and one another program holds exclusively: the panel shows
// the one-line reason tripbook-unit gives, in the window's Swedish words, instead of a unit. Its
// own test program: before the tests it makes the two pseudo-terminals and, run as root (who may
// open anything), gives up root for nobody.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "host/port_access.h"
#include "port_problem_text.h"
#include "unit_window_fixture.h"

namespace unit_window_test {
namespace {

using unit_window_test::PrintTo;

constexpr uid_t kNobody = 65534;

struct Ports {
  std::string denied;  // mode 0600 (root's) or 0000 (this user's)
  std::string busy;    // may be opened, but is held with TIOCEXCL
};

Ports& PreparedPorts() {
  static Ports ports;
  return ports;
}

std::string OpenPty(int& master) {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return "";
  return ptsname(master);
}

class RightsEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const bool root = geteuid() == 0;
    Ports& ports = PreparedPorts();
    ports.denied = OpenPty(denied_master_);
    ASSERT_FALSE(ports.denied.empty());
    ASSERT_EQ(chmod(ports.denied.c_str(), root ? 0600 : 0000), 0);
    ports.busy = OpenPty(busy_master_);
    ASSERT_FALSE(ports.busy.empty());
    ASSERT_EQ(chmod(ports.busy.c_str(), 0666), 0);
    held_ = open(ports.busy.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(held_, 0);
    ASSERT_EQ(ioctl(held_, TIOCEXCL), 0);
    if (root) {
      ASSERT_EQ(setgroups(0, nullptr), 0);
      ASSERT_EQ(setgid(kNobody), 0);
      ASSERT_EQ(setuid(kNobody), 0);
      // Keeps /proc/self readable for the sanitizers' leak check.
      prctl(PR_SET_DUMPABLE, 1);
    }
  }
  void TearDown() override {
    if (held_ >= 0) close(held_);
    if (busy_master_ >= 0) close(busy_master_);
    if (denied_master_ >= 0) close(denied_master_);
  }

 private:
  int denied_master_ = -1;
  int busy_master_ = -1;
  int held_ = -1;
};

[[maybe_unused]] ::testing::Environment* const kRights =
    ::testing::AddGlobalTestEnvironment(new RightsEnvironment);

struct RightsCase {
  const char* name;
  std::string Ports::*port;
  const char* says;          // part of the window's line
  const char* english_says;  // the same part of tripbook-unit's line
};

class PortRightsTest : public UnitWindowTest, public ::testing::WithParamInterface<RightsCase> {};

TEST_P(PortRightsTest, ThePanelShowsWhyThePortWillNotOpen) {
  const RightsCase& c = GetParam();
  const std::string& path = PreparedPorts().*c.port;
  unit_window::WindowOptions options;
  options.connection.port = path;
  Open(options);
  const std::string prefix = "Porten kan inte öppnas: ";
  ASSERT_TRUE(WaitFor([&] { return Text("Anslutning").rfind(prefix, 0) == 0; }))
      << Text("Anslutning");
  EXPECT_TRUE(WaitIdle());
  const host::PortAccessCheck check = host::CheckPortAccess(path, true);
  const std::optional<host::PortProblem> problem = host::FindPortProblem(path, check);
  ASSERT_TRUE(problem.has_value());
  const std::string line = unit_window::PortProblemText(*problem).toStdString();
  EXPECT_EQ(Text("Anslutning"), prefix + line);
  EXPECT_NE(line.find(c.says), std::string::npos) << line;
  EXPECT_NE(line.find(path), std::string::npos) << line;
  // tripbook-unit keeps its English line for the same problem.
  const std::string english = host::AccessProblemLine(path, check);
  EXPECT_NE(english.find(c.english_says), std::string::npos) << english;
  EXPECT_EQ(Text("Anslutning").find(english), std::string::npos);
  EXPECT_FALSE(window_->HasUnit());
  // Said once in the memo, however often the port is tried again.
  WaitFor([] { return false; }, 1);
  EXPECT_EQ(window_->Memo().toPlainText().count(QString::fromStdString(line)), 1);
}

INSTANTIATE_TEST_SUITE_P(Ports, PortRightsTest,
                         ::testing::Values(RightsCase{"NoRights", &Ports::denied,
                                                      "ingen behörighet till", "no access to"},
                                           RightsCase{"Busy", &Ports::busy, "är upptagen",
                                                      "is busy"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace unit_window_test
