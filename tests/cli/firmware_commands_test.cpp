// Firmware commands against emulated units and the loopback web server and REST service, and
// how the server options are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "database_image.h"
#include "firmware_images.h"
#include "private_system_bus.h"
#include "server_fixture.h"
#include "unit_store_files.h"

namespace cli_test {
namespace {

using namespace std::chrono_literals;
using firmware_test::SivrekFirmware;

class FirmwareCommandTest : public ServerUnitTest {
 protected:
  // A Sivrek unit holding a database with a valid index (so that the backup is written back),
  // and "Sivrek 2.1" offered for it; `original` is the database.
  ue::EmulatedUnit& PlugSivrekWithFirmwareOffered(const std::vector<uint8_t>& original) {
    ue::UnitDescription d = firmware_test::SivrekUnit(0);
    d.restart_absence = 300ms;
    std::copy(original.begin(), original.end(), d.flash.begin());
    ue::EmulatedUnit& unit = Plug(d);
    Offer({"fw.bin"});
    Serve("sivrek/fw.bin", SivrekFirmware(firmware_test::kSmallProgram, "Sivrek 2.1"));
    return unit;
  }
  // The service's answer to ListSivrekFirmware.
  void Offer(const std::vector<std::string>& names) {
    nlohmann::json list = nlohmann::json::array();
    for (const std::string& name : names) list.push_back(name);
    web_->SetFirmwareAnswers(list.dump(), {});
  }
};

struct CheckCase {
  const char* name;
  ue::UnitKind kind;
  std::vector<std::string> accepted;  // what the service accepts; empty: everything
  int status;
  int result;
  std::string out;
  std::string err;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

class FirmwareCheckCommandTest : public FirmwareCommandTest,
                                 public ::testing::WithParamInterface<CheckCase> {};

TEST_P(FirmwareCheckCommandTest, ShowsTheServicesAnswer) {
  const CheckCase& c = GetParam();
  Plug(c.kind);
  web_->SetFirmwareAnswers("[]", c.accepted);
  const Finished text = RunWithServers({"firmware-check"});
  EXPECT_EQ(text.status, c.status) << text.err;
  EXPECT_EQ(text.out, c.out);
  EXPECT_EQ(text.err, c.err);
  const nlohmann::json json = JsonWithServers({"firmware-check"}, c.status);
  EXPECT_EQ(json["result"], c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, FirmwareCheckCommandTest,
    ::testing::Values(
        CheckCase{
            "Accepted", ue::UnitKind::kSivrek32Mbit, {}, 0, 1, "the firmware is acceptable\n", ""},
        CheckCase{"NotAccepted",
                  ue::UnitKind::kSivrek32Mbit,
                  {"NONE 0.0"},
                  0,
                  0,
                  "the firmware is not acceptable: update it (firmware-list, "
                  "firmware-install)\n",
                  ""},
        CheckCase{"Pathvane",
                  ue::UnitKind::kPathvaneCurrent,
                  {},
                  1,
                  -1,
                  "",
                  "tripbook-unit firmware-check: only Sivrek units are checked\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(FirmwareCommandTest, ListShowsTheDownloadedEntries) {
  Plug(firmware_test::SivrekUnit(1));
  Offer({"a.bin", "b.bin"});
  Serve("sivrek/a.bin", SivrekFirmware(firmware_test::kLargeProgram, "Sivrek 2.0 c1"));
  Serve("sivrek/b.bin", SivrekFirmware(firmware_test::kLargeProgram, "Sivrek 2.1 beta", true, 9));
  const nlohmann::json json = JsonWithServers({"firmware-list"});
  EXPECT_EQ(json["firmware"], nlohmann::json::parse(R"([
      {"index": 0, "filename": "a.bin", "description": "Sivrek 2.0 c1", "personal": false},
      {"index": 1, "filename": "b.bin", "description": "Sivrek 2.1 beta", "personal": false}])"));
  const Finished text = RunWithServers({"firmware-list"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "0  Sivrek 2.0 c1  (a.bin)\n1  Sivrek 2.1 beta  (b.bin)\n");
}

// The library's Swedish reason, in English as the program says everything else.
TEST_F(FirmwareCommandTest, AFileTheUnitCannotTakeEndsTheListWithTheReason) {
  Plug(firmware_test::SivrekUnit(1));
  Offer({"short.bin"});
  Serve("sivrek/short.bin", SivrekFirmware(1000, "Sivrek 2.1"));
  const Finished text = RunWithServers({"firmware-list"});
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err,
            "tripbook-unit firmware-list: the firmware short.bin does not fit the unit: the file "
            "has 1128 bytes, the unit takes 246784 to 246912 bytes\n");
}

TEST_F(FirmwareCommandTest, NothingOffered) {
  Plug(firmware_test::SivrekUnit(1));
  Offer({});
  const Finished text = RunWithServers({"firmware-list"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "no firmware is offered for this unit\n");
  const Finished install = RunWithServers({"firmware-install", "0"});
  EXPECT_EQ(install.status, 1);
  EXPECT_EQ(install.err,
            "tripbook-unit firmware-install: there is no entry 0; the list has 0 entries (see "
            "firmware-list)\n");
}

TEST_F(FirmwareCommandTest, InstallRestartsTheUnitAndRestoresItsFlash) {
  const std::vector<uint8_t> original = database_image::DatabaseImage().bytes;
  ue::EmulatedUnit& unit = PlugSivrekWithFirmwareOffered(original);
  const nlohmann::json json = JsonWithServers({"firmware-install", "0"});
  EXPECT_EQ(json["ok"], true) << json.dump();
  EXPECT_EQ(unit.Model().Restarts(), 2U);
  const std::vector<std::string> lines = json["lines"];
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Återställer flashminnet..."), lines.end())
      << json.dump();
  EXPECT_EQ(unit.Model().FlashRange(0, static_cast<uint32_t>(original.size())), original);
}

// Interrupts during the restart wait until the flash has been written back; the terminal says
// so, and the installation ends as done. The computer is kept from sleeping meanwhile (the
// logind stand-in on the test's own system bus records it).
struct HeldInterruptCase {
  const char* name;
  std::vector<int> signals;  // sent one after the other once the unit restarts
};

void PrintTo(const HeldInterruptCase& c, std::ostream* os) {
  *os << c.name;
}

class HeldInterruptTest : public FirmwareCommandTest,
                          public ::testing::WithParamInterface<HeldInterruptCase> {};

TEST_P(HeldInterruptTest, WaitsUntilTheFlashIsWrittenBack) {
  test_support::PrivateSystemBus bus(true);
  ASSERT_TRUE(bus.Started());
  const std::vector<uint8_t> original = database_image::DatabaseImage().bytes;
  ue::EmulatedUnit& unit = PlugSivrekWithFirmwareOffered(original);
  ChildProcess child(UnitArguments(WithServers({"firmware-install", "0"})));
  const bool restarting = child.ReadUntil(
      [&unit] {
        for (const ue::HeardCommand& c : unit.Heard()) {
          if (c.letter == 'h') return true;
        }
        return false;
      },
      60000);
  ASSERT_TRUE(restarting);
  for (int signal_number : GetParam().signals) child.Signal(signal_number);
  const Finished run = child.Wait(120000);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("the unit must not be stopped now: stopping would lose what it holds "
                         "(its flash is still to be written back); it stops once that step is "
                         "done\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("the operation was done before it could be stopped\n"), std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, "installed: Sivrek 2.1\n");
  EXPECT_EQ(unit.Model().Restarts(), 2U);
  EXPECT_EQ(unit.Model().FlashRange(0, static_cast<uint32_t>(original.size())), original);
  // One inhibitor, for the installation only, let go by the end.
  EXPECT_TRUE(bus.WaitAllReleased());
  const std::vector<test_support::InhibitCall> calls = bus.Calls();
  ASSERT_EQ(calls.size(), 1U);
  EXPECT_TRUE(test_support::BlocksSleepAndShutdown(calls[0]));
  EXPECT_EQ(calls[0].who, "tripbook-unit");
}

INSTANTIATE_TEST_SUITE_P(Cli, HeldInterruptTest,
                         ::testing::Values(HeldInterruptCase{"CtrlCTwice", {SIGINT, SIGINT}},
                                           HeldInterruptCase{"Sigterm", {SIGTERM}}),
                         [](const auto& test) { return std::string(test.param.name); });

// A Pathvane pulled while it restarts: the one line says what the unit holds and what to do.
TEST_F(FirmwareCommandTest, UnitPulledDuringTheRestartSaysTheFlashWasNotWrittenBack) {
  ue::EmulatedUnit& unit = Plug(ue::UnitKind::kPathvaneCurrent);
  Serve("quillon/fw.txt", "3,1,65,0,general.hex\n");
  Serve("quillon/general.hex", firmware_test::PathvaneFirmware(0x41));
  unit.Inject(ue::Fault::Unplug().On('D'));
  const Finished run = RunWithServers({"firmware-install", "0"});
  EXPECT_EQ(run.status, 1);
  const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
  EXPECT_EQ(last,
            "tripbook-unit firmware-install: the unit's flash could not be written back: the start "
            "of its flash holds the firmware image, or part of it, instead of its settings and "
            "first speed cameras; connect the unit and restore the backup taken before the "
            "installation\n")
      << run.err;
}

TEST_F(FirmwareCommandTest, InstallLeavesABackupKeptForGood) {
  ue::UnitDescription d = firmware_test::SivrekUnit(0);
  d.restart_absence = 300ms;
  const std::vector<uint8_t> original = database_image::DatabaseImage().bytes;
  std::copy(original.begin(), original.end(), d.flash.begin());
  ue::EmulatedUnit& unit = Plug(d);
  const std::vector<uint8_t> flash = unit.Flash();
  const std::vector<uint8_t> eeprom = unit.Eeprom();
  Offer({"fw.bin"});
  Serve("sivrek/fw.bin", SivrekFirmware(firmware_test::kSmallProgram, "Sivrek 2.1"));
  const nlohmann::json json = JsonWithServers({"firmware-install", "0"});
  ASSERT_EQ(json["ok"], true) << json.dump();
  const std::string id = json["backup"];
  const nlohmann::json manifest = ExpectBackupHolds(Store(), id, flash, eeprom);
  EXPECT_EQ(manifest["kept"], true);
  EXPECT_EQ(manifest["operation"], "firmware-install");
  const std::vector<nlohmann::json> history = StoreHistory(Store());
  ASSERT_EQ(history.size(), 1U);
  EXPECT_EQ(history[0]["operation"], "firmware-install");
  EXPECT_EQ(history[0]["before"]["firmware"], "1.9");
  EXPECT_EQ(history[0]["result"], "written");
  // The installation changed the EEPROM's build bytes; the restore brings them back too.
  const Finished restored = RunOnUnit({"restore", id});
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(unit.Flash(), flash);
  EXPECT_EQ(unit.Eeprom(), eeprom);
}

struct OptionCase {
  const char* name;
  std::vector<std::string> options;
  int status;
  std::string message;  // in the last line of standard error
  int lines = 1;        // on standard error
};

void PrintTo(const OptionCase& c, std::ostream* os) {
  *os << c.name;
}

class ServerOptionTest : public FirmwareCommandTest,
                         public ::testing::WithParamInterface<OptionCase> {};

TEST_P(ServerOptionTest, EndsWithOneClearLine) {
  const OptionCase& c = GetParam();
  Plug(firmware_test::SivrekUnit(1));
  Offer({});
  std::vector<std::string> args = c.options;
  for (std::string& arg : args) {
    if (arg == "WEB") arg = web_loopback::BaseUrl(*web_);
    if (arg == "SERVICE") arg = "localhost:" + std::to_string(web_->Port());
  }
  args.push_back("firmware-list");
  const Finished run = RunOnUnit(args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(LineCount(run.err), c.lines) << run.err;
  const std::size_t last = run.err.rfind('\n', run.err.size() - 2);
  const std::string last_line = run.err.substr(last == std::string::npos ? 0 : last + 1);
  EXPECT_EQ(last_line.rfind("tripbook-unit ", 0), 0U) << run.err;
  EXPECT_NE(last_line.find(c.message), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, ServerOptionTest,
    ::testing::Values(
        OptionCase{"PlainHttp", {"--web-server", "http://localhost/"}, 2, "an https address"},
        // The stored credentials never go to a host the build was not made for.
        OptionCase{"ForeignWebServer",
                   {"--web-server", "https://example.org/files/"},
                   2,
                   "only the hosts this build serves"},
        OptionCase{"ForeignService",
                   {"--service", "example.org:443"},
                   2,
                   "only the hosts this build serves"},
        OptionCase{"ServiceWithoutPort", {"--service", "localhost"}, 2, "expected HOST:PORT"},
        OptionCase{"ServiceWithBadPort", {"--service", "localhost:99999"}, 2, "not a port"},
        OptionCase{"MissingTrustFile", {"--trust", "/nonexistent.pem"}, 1, "/nonexistent.pem"},
        // Without the test root the loopback certificate is refused: nothing is trusted more
        // than the system trusts it. The library's memo line about it is part of the one line.
        OptionCase{"TestServerNotTrusted",
                   {"--web-server", "WEB", "--service", "SERVICE"},
                   1,
                   "Säkerhetsvarning"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace cli_test
