// A firmware installation by one program while tripbook-unit tries the same unit: while the unit
// restarts (back on the bus, the port not yet opened again) tripbook-unit is refused with the
// busy line naming the installing program, the installation reconnects and writes the flash
// back, and tripbook-unit has the unit once the installation has let go.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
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

class RestartClaimTest : public firmware_test::FirmwareTest {};

TEST_F(RestartClaimTest, TheCommandLineIsRefusedWhileTheInstallationRestartsTheUnit) {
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

  struct Try {
    Finished run;
    bool unit_heard_it = false;
  };
  std::vector<Try> tries;
  MemoWatch memo([&](const std::string& line) {
    // Each restart: the unit is back on the bus and the port still closed.
    if (line != "Inkopplad") return;
    const uint64_t heard = unit.Model().HeardTotal();
    Try attempt{RunTripbookUnit(identify)};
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

}  // namespace
}  // namespace cli_test
