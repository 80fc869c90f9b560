// A firmware installation by one program while tripbook-unit tries the same unit: while the unit
// restarts (back on the bus, the port not yet opened again) tripbook-unit is refused with the
// busy line naming the installing program, the installation reconnects and writes the flash
// back, and tripbook-unit has the unit once the installation has let go. tripbook-unit runs as
// this user, and as nobody beside an installation of root's.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "child_process.h"
#include "database_image.h"
#include "device/link/port_claim.h"
#include "firmware_fixture.h"
#include "platform/ui_services.h"

namespace cli_test {
namespace {

using namespace std::chrono_literals;
namespace ue = tools::unit_emulator;

// A memo that hands each line to the test as it is shown, on the installing thread.
class MemoWatch : public platform::TextView {
 public:
  explicit MemoWatch(std::function<void(const std::string&)> seen) : seen_(std::move(seen)) {}
  void AppendLine(const std::string& line) override { seen_(line); }

 private:
  std::function<void(const std::string&)> seen_;
};

struct UserCase {
  const char* name;
  bool unprivileged;  // tripbook-unit as nobody (when this test runs as root)
};

void PrintTo(const UserCase& c, std::ostream* os) {
  *os << c.name;
}

class RestartClaimTest : public firmware_test::FirmwareTest,
                         public ::testing::WithParamInterface<UserCase> {};

TEST_P(RestartClaimTest, TheCommandLineIsRefusedWhileTheInstallationRestartsTheUnit) {
  if (GetParam().unprivileged && geteuid() != 0) GTEST_SKIP() << "needs root";
  ue::UnitDescription d = firmware_test::SivrekUnit(0);
  d.restart_absence = 300ms;
  const database_image::DatabaseImage original;
  std::copy(original.bytes.begin(), original.bytes.end(), d.flash.begin());
  ue::EmulatedUnit& unit = Connect(d);
  Offer({"fw.bin"});
  Serve("sivrek/fw.bin", firmware_test::SivrekFirmware(firmware_test::kSmallProgram, "Sivrek 2.1"));
  ASSERT_TRUE(device_->DownloadFirmwareList());
  const std::string path = unit.Path();
  const std::vector<std::string> identify = {"--port", path, "--no-progress", "identify"};
  // nobody reaches the unit's link, and the terminal behind it (new after each restart), as the
  // package's udev rule gives the unit to the user logged in.
  ASSERT_EQ(chmod(std::filesystem::path(path).parent_path().c_str(), 0755), 0);

  struct Try {
    Finished run;
    bool unit_heard_it = false;
  };
  std::vector<Try> tries;
  MemoWatch memo([&](const std::string& line) {
    // Each restart: the unit is back on the bus and the port still closed.
    if (line != "Inkopplad") return;
    if (chmod(unit.SlavePath().c_str(), 0666) != 0) ADD_FAILURE() << unit.SlavePath();
    const uint64_t heard = unit.Model().HeardTotal();
    Try attempt{GetParam().unprivileged ? RunProgramUnprivileged(TRIPBOOK_UNIT, identify)
                                        : RunTripbookUnit(identify)};
    attempt.unit_heard_it = unit.Model().HeardTotal() != heard;
    tries.push_back(attempt);
  });
  device_->Memo = &memo;
  const bool installed = device_->InstallFirmware(0);
  device_->Memo = &memo_;

  EXPECT_TRUE(installed) << device_->ErrorString;
  EXPECT_TRUE(device_->IsConnected);
  EXPECT_EQ(unit.Model().Restarts(), 2u);
  EXPECT_EQ(unit.Model().FlashRange(0, static_cast<uint32_t>(original.bytes.size())),
            original.bytes);
  ASSERT_EQ(tries.size(), 2u);
  for (const Try& attempt : tries) {
    EXPECT_EQ(attempt.run.status, 1) << attempt.run.err;
    EXPECT_EQ(attempt.run.err, "tripbook-unit identify: " + path +
                                   " is busy: " + program_invocation_short_name + " (process " +
                                   std::to_string(getpid()) +
                                   ") holds it; close that program and try again\n");
    EXPECT_FALSE(attempt.unit_heard_it);
  }

  // The end of the session lets go of the claim, file and all.
  EXPECT_TRUE(device_->Disconnect());
  struct stat claim {};
  EXPECT_NE(lstat(PortClaimFile(PortClaimKey(path)).c_str(), &claim), 0);
  const Finished after = RunTripbookUnit(identify);
  EXPECT_EQ(after.status, 0) << after.err;
}

INSTANTIATE_TEST_SUITE_P(Users, RestartClaimTest,
                         ::testing::Values(UserCase{"SameUser", false}, UserCase{"Nobody", true}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace cli_test
