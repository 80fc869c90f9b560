// Firmware commands against emulated units and the loopback web server and REST service, and
// how the server options are checked.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "database_image.h"
#include "firmware_images.h"
#include "server_fixture.h"
#include "unit_store_files.h"

namespace cli_test {
namespace {

using namespace std::chrono_literals;
using firmware_test::SivrekFirmware;

// Runs firmware-check, firmware-list and firmware-install against an emulated unit, with the web
// server and the REST service giving the answers a test has prepared. A list or install test plugs
// in a unit, sets the service's list with Offer, puts the files under sivrek/ with Serve and only
// then runs the command. The install tests go on to compare the unit's memory, and one of them
// also the backup store and its history. The option tests share the fixture but pass server
// options of their own, to see which message and exit status they end in.
class FirmwareCommandTest : public ServerUnitTest {
 protected:
  // The service's answer to ListSivrekFirmware.
  void Offer(const std::vector<std::string>& names) {
    // Starting from an array makes an empty `names` dump as "[]"; a default json value would dump
    // as "null".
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
  // The JSON "result": 1 for acceptable, 0 for not acceptable, -1 when the check itself fails.
  // Only -1 goes with exit status 1; a "no" from the service is still a successful run.
  int result;
  std::string out;
  std::string err;
};

// GoogleTest finds PrintTo through the argument's namespace, so it must stay beside CheckCase;
// without it a failing case is shown as raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.name;
}

// WithParamInterface adds only the parameter. TestWithParam would bring a second ::testing::Test
// base beside the fixture's own.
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
  // The expected status is passed along because the Pathvane case fails and must still print JSON,
  // with result -1.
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
  // The service sends file names only, so each description here has to come from the downloaded
  // file. The index is the entry's place in the service's list.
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
  // The 1000-byte program makes a file of 1128 bytes, 128 more than the program and far below the
  // lower limit of 246784.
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
  // With 0 entries even the lowest index is out of range: listing nothing succeeds, installing
  // from it does not.
  const Finished install = RunWithServers({"firmware-install", "0"});
  EXPECT_EQ(install.status, 1);
  EXPECT_EQ(install.err,
            "tripbook-unit firmware-install: there is no entry 0; the list has 0 entries (see "
            "firmware-list)\n");
}

TEST_F(FirmwareCommandTest, InstallRestartsTheUnitAndRestoresItsFlash) {
  ue::UnitDescription d = firmware_test::SivrekUnit(0);
  d.restart_absence = 300ms;
  // A database with a valid index, so that the backup is written back.
  const std::vector<uint8_t> original = database_image::DatabaseImage().bytes;
  // Overwrites only the start of the flash, and must come before Plug, which takes the description
  // as it then is.
  std::copy(original.begin(), original.end(), d.flash.begin());
  ue::EmulatedUnit& unit = Plug(d);
  Offer({"fw.bin"});
  Serve("sivrek/fw.bin", SivrekFirmware(firmware_test::kSmallProgram, "Sivrek 2.1"));
  const nlohmann::json json = JsonWithServers({"firmware-install", "0"});
  EXPECT_EQ(json["ok"], true) << json.dump();
  EXPECT_EQ(unit.Model().Restarts(), 2U);
  const std::vector<std::string> lines = json["lines"];
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Återställer flashminnet..."), lines.end())
      << json.dump();
  EXPECT_EQ(unit.Model().FlashRange(0, static_cast<uint32_t>(original.size())), original);
}

TEST_F(FirmwareCommandTest, InstallLeavesABackupKeptForGood) {
  ue::UnitDescription d = firmware_test::SivrekUnit(0);
  d.restart_absence = 300ms;
  const std::vector<uint8_t> original = database_image::DatabaseImage().bytes;
  std::copy(original.begin(), original.end(), d.flash.begin());
  ue::EmulatedUnit& unit = Plug(d);
  // Both memories are copied before the installation, since it changes the EEPROM; the copies are
  // the reference for the backup and again for the restore.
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
  // The version before the installation, not the 2.1 of the installed file.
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

// WEB and SERVICE are placeholders: the cases are built before any fixture exists, so the loopback
// server's address and port can only be filled in here, in a copy of the options.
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
  // The search starts at size() - 2 to pass over the final newline. For "a\nbc\n" (5 characters)
  // it starts at 3, finds the newline at 1 and leaves "bc\n". With a single line nothing is found
  // and the whole text is taken; empty output gives an empty last line, which fails the prefix
  // check below.
  const std::size_t last = run.err.rfind('\n', run.err.size() - 2);
  const std::string last_line = run.err.substr(last == std::string::npos ? 0 : last + 1);
  EXPECT_EQ(last_line.rfind("tripbook-unit ", 0), 0U) << run.err;
  EXPECT_NE(last_line.find(c.message), std::string::npos) << run.err;
}

// Status 2 stands for an option value refused as such, status 1 for a well-formed one that fails
// in use: a trust file that is not there, a certificate that is refused.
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
