// The window beside tripbook-unit installing firmware: the window, refused while tripbook-unit
// has the unit, keeps trying, also while the unit restarts with the port closed; it never gets the
// unit before tripbook-unit has written the flash back and ended, and has it after.
#include <atomic>
#include <chrono>
#include <future>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "child_process.h"
#include "database_image.h"
#include "firmware_images.h"
#include "test_files.h"
#include "unit_window_fixture.h"
#include "web_loopback.h"

namespace unit_window_test {
namespace {

using namespace std::chrono_literals;

class RestartBesideWindowTest : public UnitWindowTest {
 protected:
  // tripbook-unit installing the offered firmware on the unit, through the loopback servers.
  std::vector<std::string> InstallCommand(const std::string& path) const {
    return {"--port",
            path,
            "--data-dir",
            folder_.File("store"),
            "--web-server",
            web_loopback::BaseUrl(*web_),
            "--service",
            std::string(build_settings::kServiceDomain) + ":" + std::to_string(web_->Port()),
            "--trust",
            web_loopback::Pki().root_file,
            "--no-progress",
            "firmware-install",
            "0"};
  }

  std::unique_ptr<web_loopback::sup::SupportService> web_ = web_loopback::StartWebServer();
  cli_test::TestFolder folder_;
};

TEST_F(RestartBesideWindowTest, TheWindowGetsTheUnitOnlyAfterTheInstallation) {
  ue::UnitDescription d = firmware_test::SivrekUnit(0);
  d.restart_absence = 300ms;
  const database_image::DatabaseImage original;
  std::copy(original.bytes.begin(), original.bytes.end(), d.flash.begin());
  ue::EmulatedUnit& unit = Plug(d);
  nlohmann::json offered = nlohmann::json::array({"fw.bin"});
  web_->SetFirmwareAnswers(offered.dump(), {});
  web_->SetFile(std::string(web_loopback::kRoot) + "sivrek/fw.bin",
                firmware_test::SivrekFirmware(firmware_test::kSmallProgram, "Sivrek 2.1"));

  std::atomic<bool> ended{false};
  std::promise<cli_test::Finished> result;
  std::future<cli_test::Finished> installed = result.get_future();
  std::thread cli([&] {
    result.set_value(cli_test::RunTripbookUnit(InstallCommand(unit.Path())));
    ended = true;
  });
  // The window opens once tripbook-unit reads the unit's flash for its backup.
  const bool backing_up = WaitFor([&unit] {
    for (const ue::HeardCommand& c : unit.Heard()) {
      if (c.letter == 'e') return true;
    }
    return false;
  });
  Open();
  bool window_had_unit = false;
  const bool done = WaitFor(
      [&] {
        window_had_unit = window_had_unit || window_->HasUnit();
        return ended.load();
      },
      180);
  cli.join();
  const cli_test::Finished run = installed.get();

  EXPECT_TRUE(backing_up);
  EXPECT_TRUE(done);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "installed: Sivrek 2.1\n");
  EXPECT_EQ(unit.Model().Restarts(), 2u);
  EXPECT_EQ(unit.Model().FlashRange(0, static_cast<uint32_t>(original.bytes.size())),
            original.bytes);
  EXPECT_FALSE(window_had_unit) << "while tripbook-unit had it";
  EXPECT_TRUE(WaitFor([this] { return window_->HasUnit() && !window_->Runner().Busy(); }))
      << Text("Anslutning");
  EXPECT_TRUE(window_->Unit().IsSivrek);
}

}  // namespace
}  // namespace unit_window_test
