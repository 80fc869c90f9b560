// updates and update against emulated units and the loopback web server and REST service: what
// is newer, the exit statuses, the plan that writes nothing, and the plan carried out behind
// verified backups in the unit's store, with its history.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "private_system_bus.h"
#include "server_fixture.h"
#include "unit_store_files.h"
#include "update_scenario.h"

namespace cli_test {
namespace {

namespace us = update_scenario;

// Adds to the servers of ServerUnitTest what a Sivrek check downloads, and reads the unit's memory
// straight from the emulator, past the program under test.
class UpdateCommandTest : public ServerUnitTest {
 protected:
  // The catalogue is made from the unit's description, so the same one has to be plugged in
  // afterwards. fw.bin stands both among the files and in the REST service's list.
  void ServeSivrek(const ue::UnitDescription& unit) {
    Serve("sivrek.txt", us::Catalogue(unit));
    Serve("sivrek/db.zip", us::DatabaseArchive());
    Serve("sivrek/fw.bin", us::SivrekFirmwareFile());
    web_->SetFirmwareAnswers(R"(["fw.bin"])", {});
  }
  // Returned by value: a snapshot that later writes to the emulated unit do not change.
  std::vector<uint8_t> Flash() const { return unit_->Model().Flash(); }
  std::vector<uint8_t> Eeprom() const { return unit_->Model().Eeprom(); }
};

TEST_F(UpdateCommandTest, SivrekWithBothNewerIsUpdatedAndThenCurrent) {
  const ue::UnitDescription unit = us::SivrekUnit();
  ServeSivrek(unit);
  Plug(unit);

  // Status 10 says that something newer is offered, 0 that nothing is and 1 that a check failed.
  // The unit's store has no record yet, hence the installed database is unknown.
  const Finished text = RunWithServers({"updates"});
  EXPECT_EQ(text.status, 10) << text.err;
  EXPECT_NE(text.out.find("database: newer: db.bin (Sverige), dated 2025-01-15T13:33:02+00:00; "
                          "installed unknown\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(text.out.find("firmware: newer: fw.bin (Sivrek 2.4); the unit has 1.9\n"),
            std::string::npos)
      << text.out;
  const nlohmann::json json = JsonWithServers({"updates"}, 10);
  EXPECT_EQ(json["ok"], true);
  EXPECT_EQ(json["up_to_date"], false);
  // Compared as a whole, so an extra field, an extra entry or another order fails too.
  EXPECT_EQ(json["newer"], nlohmann::json::parse(R"([
      {"kind": "database", "file_name": "db.bin", "description": "Sverige"},
      {"kind": "firmware", "file_name": "fw.bin", "description": "Sivrek 2.4"}])"));
  EXPECT_EQ(json["firmware"]["current_version"], "2.4");

  // The plan alone writes nothing.
  const std::vector<uint8_t> flash = Flash();
  // Kept for two uses: the plan must leave both memories alone, and the first backup of the
  // applied update must hold them.
  const std::vector<uint8_t> eeprom = Eeprom();
  const nlohmann::json plan = JsonWithServers({"update"});
  // Each installation after the backup the store takes before it: the whole flash, once on a
  // unit that checks every chunk itself.
  ASSERT_EQ(plan["plan"]["steps"].size(), 4U) << plan.dump(2);
  EXPECT_EQ(plan["plan"]["steps"][0]["step"], "backup");
  EXPECT_EQ(plan["plan"]["steps"][0]["bytes"], flash.size());
  EXPECT_EQ(plan["plan"]["steps"][1]["step"], "database");
  EXPECT_EQ(plan["plan"]["steps"][1]["file_name"], "db.bin");
  EXPECT_EQ(plan["plan"]["steps"][2]["step"], "backup");
  EXPECT_EQ(plan["plan"]["steps"][3]["step"], "firmware");
  EXPECT_EQ(plan["plan"]["link"], "cdc");
  for (const auto& step : plan["plan"]["steps"]) {
    EXPECT_GT(step["bytes"].get<uint64_t>(), 0U) << step;
    EXPECT_GT(step["seconds"].get<double>(), 0.0) << step;
  }
  EXPECT_EQ(plan["applied"], false);
  // The same plan as text: its numbers start at 1, so steps[3] is printed as 4. The status is 0
  // even though something newer is waiting.
  const Finished printed = RunWithServers({"update"});
  EXPECT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find("1. backup: "), std::string::npos) << printed.out;
  EXPECT_NE(printed.out.find("4. firmware fw.bin (Sivrek 2.4): "), std::string::npos)
      << printed.out;
  EXPECT_NE(printed.out.find("keep the unit plugged in"), std::string::npos) << printed.out;
  EXPECT_EQ(Flash(), flash);
  EXPECT_EQ(Eeprom(), eeprom);
  EXPECT_EQ(unit_->Model().Restarts(), 0U);
  EXPECT_TRUE(StoreBackupIds(Store()).empty());

  // Set up before the run: the unit has to come back as firmware 2.4 while the program is still at
  // work, as its own history entry already names 2.4.
  us::ComeBackWithNewFirmware(unit_->Model());
  // Started only now, so the calls counted below come from the applying run alone.
  const test_support::PrivateSystemBus bus(true);
  ASSERT_TRUE(bus.Started());
  const Finished applied = RunWithServers({"update", "--apply"});
  ASSERT_EQ(applied.status, 0) << applied.err;
  EXPECT_NE(applied.out.find("the unit is updated"), std::string::npos) << applied.out;
  // The count was still 0 after the plan, so both restarts belong to this run.
  EXPECT_EQ(unit_->Model().Restarts(), 2U);
  // The computer is kept awake from before the first write until after the last, not only
  // during each write: the update's inhibitor comes first and is let go after every other.
  EXPECT_TRUE(bus.WaitAllReleased());
  const std::vector<test_support::InhibitCall> calls = bus.Calls();
  ASSERT_EQ(calls.size(), 3U);
  EXPECT_EQ(calls[0].why, "Updating the unit");
  EXPECT_EQ(calls[0].who, "tripbook-unit");
  EXPECT_TRUE(test_support::BlocksSleepAndShutdown(calls[0]));
  // Three requests, its own and one for each installation, had come in when the first inhibitor
  // was let go; a smaller number would mean that it was released before the last installation
  // asked for its own.
  EXPECT_EQ(calls[0].inhibits_before_release, 3);
  EXPECT_EQ(calls[1].why, "Writing to the unit: database-install");
  EXPECT_EQ(calls[2].why, "Writing to the unit: firmware-install");
  // The new database's cameras, the two personal positions kept after them.
  const std::vector<uint8_t> image = database_scenario::DatabaseImage();
  const std::vector<uint8_t> now = Flash();
  // Only the camera range is compared, because the positions written behind it come from the unit
  // and not from the image.
  EXPECT_TRUE(std::equal(image.begin() + database_scenario::kCamStart,
                         image.begin() + database_scenario::kCamEnd,
                         now.begin() + database_scenario::kCamStart));

  // A verified backup of the whole unit from before, and one kept before the firmware change.
  const std::vector<std::string> backups = StoreBackupIds(Store());
  // The ids come sorted, so the first is the database's and the second the firmware's, as the
  // operations below confirm.
  ASSERT_EQ(backups.size(), 2U);
  const nlohmann::json first = ExpectBackupHolds(Store(), backups[0], flash, eeprom);
  EXPECT_EQ(first["operation"], "database-install");
  EXPECT_EQ(first["files"].size(), 2U) << first.dump(2);
  // Only the manifest is checked: by the second backup the unit already holds the new database, so
  // the copies from the start no longer fit.
  const nlohmann::json second =
      JsonFile(StoreUnitFolder(Store()) + "/backups/" + backups[1] + "/manifest.json");
  EXPECT_EQ(second["operation"], "firmware-install");
  EXPECT_EQ(second["kept"], true);
  EXPECT_EQ(second["firmware"], "1.9");
  const std::vector<nlohmann::json> history = StoreHistory(Store());
  ASSERT_EQ(history.size(), 2U);
  EXPECT_EQ(history[0]["operation"], "database-install");
  EXPECT_EQ(history[0]["detail"], "Sverige");
  EXPECT_EQ(history[0]["result"], "written");
  EXPECT_EQ(history[0]["backup"], backups[0]);
  EXPECT_EQ(history[0]["after"]["database"]["name"], "Sverige");
  EXPECT_EQ(history[1]["operation"], "firmware-install");
  EXPECT_EQ(history[1]["detail"], "Sivrek 2.4");
  EXPECT_EQ(history[1]["result"], "written");
  EXPECT_EQ(history[1]["backup"], backups[1]);
  EXPECT_EQ(history[1]["before"]["firmware"], "1.9");
  EXPECT_EQ(history[1]["after"]["firmware"], "2.4");

  // The check now goes by the store's own record of the database.
  const nlohmann::json after = JsonWithServers({"updates"});
  EXPECT_EQ(after["up_to_date"], true) << after.dump(2);
  EXPECT_EQ(after["database"]["state"], "current");
  EXPECT_EQ(after["database"]["installed"]["source"], "recorded");
  EXPECT_EQ(after["database"]["installed"]["description"], "Sverige");
  EXPECT_EQ(after["database"]["installed"]["date"], "2025-01-15T13:33:02+00:00");
  EXPECT_EQ(after["firmware"]["state"], "current");
  EXPECT_EQ(after["unit"]["firmware"], "2.4");
  // The two tests that call ComeBackWithNewFirmware both end by taking the model's handler off
  // again, so it cannot be called once the body is over.
  unit_->Model().SetHeardHandler(nullptr);
}

TEST_F(UpdateCommandTest, BackupThatCannotBeKeptStopsTheUpdateBeforeAnyWrite) {
  const ue::UnitDescription unit = us::SivrekUnit();
  ServeSivrek(unit);
  Plug(unit);
  const std::vector<uint8_t> flash = Flash();
  const std::vector<uint8_t> eeprom = Eeprom();
  // A file where the store's folder would be: no rights can make it writable.
  std::ofstream(Store()) << "in the way";
  const Finished run = RunWithServers({"update", "--apply"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err.rfind(
          "tripbook-unit update: the backup step failed: no backup: cannot write " + Store(), 0),
      0U)
      << run.err;
  EXPECT_NE(run.err.find("nothing was written to the unit"), std::string::npos) << run.err;
  // The backup is the first of the four steps, so the message must not claim that earlier ones
  // were carried out.
  EXPECT_EQ(run.err.find("the steps before it are done"), std::string::npos) << run.err;
  EXPECT_EQ(Flash(), flash);
  EXPECT_EQ(Eeprom(), eeprom);
  EXPECT_EQ(unit_->Model().Restarts(), 0U);
  const nlohmann::json json = JsonWithServers({"update", "--apply"}, 1);
  EXPECT_EQ(json["stopped_at"], "backup");
  EXPECT_EQ(json["applied"], false);
}

TEST_F(UpdateCommandTest, UpToDateUnitHasNothingToDo) {
  const ue::UnitDescription unit = us::UpToDateSivrekUnit();
  ServeSivrek(unit);
  Plug(unit);
  const Finished text = RunWithServers({"updates"});
  EXPECT_EQ(text.status, 0) << text.err;
  // The store is still empty here, so the installed date can only come from the unit itself.
  EXPECT_EQ(text.out,
            "database: up to date: db.bin (Sverige), dated 2025-01-15T13:33:02+00:00; installed on "
            "2026-06-01\nfirmware: up to date: 2.4\n");
  const std::vector<uint8_t> flash = Flash();
  const Finished apply = RunWithServers({"update", "--apply"});
  EXPECT_EQ(apply.status, 0) << apply.err;
  // The phrase has 17 characters and a newline makes 18: it has to end the output and, as find
  // gives the first match, occur nowhere earlier.
  EXPECT_EQ(apply.out.find("nothing to update"), apply.out.size() - 18) << apply.out;
  EXPECT_EQ(Flash(), flash);
}

struct ProblemCase {
  const char* name;
  bool refuse;          // the catalogue lies behind credentials this build does not have (401)
  std::string text;     // the catalogue's content instead of the good one, when not empty
  std::string message;  // the start of the line on standard error after "tripbook-unit updates: "
};

// gtest finds the function by argument-dependent lookup and puts the name in its messages instead
// of the struct's bytes.
void PrintTo(const ProblemCase& c, std::ostream* os) {
  *os << c.name;
}

class UpdateProblemTest : public UpdateCommandTest,
                          public ::testing::WithParamInterface<ProblemCase> {};

TEST_P(UpdateProblemTest, OneLineTheRestShownNothingWritten) {
  const ProblemCase& c = GetParam();
  const ue::UnitDescription unit = us::SivrekUnit();
  ServeSivrek(unit);
  // The good files are served first and only the catalogue is replaced, so a case fails for its
  // own reason and not for a missing file.
  if (!c.text.empty()) Serve("sivrek.txt", c.text);
  if (c.refuse) web_->ProtectArea({web_loopback::kRoot, "someone", "else"});
  Plug(unit);
  const std::vector<uint8_t> flash = Flash();
  const std::vector<uint8_t> eeprom = Eeprom();
  const Finished text = RunWithServers({"updates"});
  EXPECT_EQ(text.status, 1) << text.out;
  EXPECT_EQ(text.err.rfind("tripbook-unit updates: " + c.message, 0), 0U) << text.err;
  const nlohmann::json json = JsonWithServers({"updates"}, 1);
  EXPECT_EQ(json["ok"], false);
  EXPECT_FALSE(json["problems"].empty()) << json.dump(2);
  EXPECT_EQ(json["unit"]["firmware"], "1.9");  // the rest is still said
  // Applying after a failed check has to stop short of the unit: the same status 1, no changed
  // byte and no restart.
  const Finished apply = RunWithServers({"update", "--apply"});
  EXPECT_EQ(apply.status, 1);
  EXPECT_EQ(Flash(), flash);
  EXPECT_EQ(Eeprom(), eeprom);
  EXPECT_EQ(unit_->Model().Restarts(), 0U);
}

// The first two cases spoil the catalogue as a whole and are reported against the databases; in
// the third the complaint is about CURRENT_VER, so the line speaks of the firmware. The details
// after the colon are in Swedish and are compared byte for byte, so a change of wording in the
// program has to be followed here.
INSTANTIATE_TEST_SUITE_P(
    Cli, UpdateProblemTest,
    ::testing::Values(
        ProblemCase{"Refused", true, "",
                    "the databases offered could not be checked: sivrek.txt gick inte att hämta: "
                    "HTTP 401"},
        ProblemCase{"Damaged", false, "MIN_VER 1\r\nDB x\r\n",
                    "the databases offered could not be checked: sivrek.txt saknar sina poster"},
        ProblemCase{"CurrentVersionNoNumber", false,
                    "MIN_VER 1\r\nCURRENT_VER two\r\nDB 06020000000000 x.bin 00\r\n",
                    "the firmware offered could not be checked: sivrek.txt: CURRENT_VER \"two\" "
                    "är inget versionsnummer"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(UpdateCommandTest, ServerGoneIsOneLine) {
  const ue::UnitDescription unit = us::SivrekUnit();
  Plug(unit);
  // Taken while the server still runs, because the options describe it and web_ is null after the
  // reset. The run therefore goes through RunOnUnit with these options instead of RunWithServers.
  const std::vector<std::string> options = ServerOptions();
  web_.reset();
  std::vector<std::string> args = options;
  args.push_back("updates");
  const Finished text = RunOnUnit(args);
  EXPECT_EQ(text.status, 1);
  EXPECT_EQ(text.err.rfind("tripbook-unit updates: the databases offered could not be checked: "
                           "sivrek.txt gick inte att hämta: ",
                           0),
            0U)
      << text.err;
  // The database check and the firmware check both need sivrek.txt; its failure is still told only
  // once.
  EXPECT_EQ(std::count(text.err.begin(), text.err.end(), '\n'), 1) << text.err;
  EXPECT_EQ(text.out, "") << "the firmware is checked against sivrek.txt too";
}

TEST_F(UpdateCommandTest, PathvaneNamesTheNewerFirmwareAndItsDatabase) {
  Serve("quillon/Pathvane.zip", us::PathvaneArchive());
  Serve("quillon/fw.txt", us::kPathvaneCatalogue);
  Serve("quillon/general.hex", firmware_test::PathvaneFirmware(0x41));
  // A second firmware file, so that the choice of general.hex below is a real one.
  Serve("quillon/old.hex", firmware_test::PathvaneFirmware(0x41, 5));
  Plug(us::PathvaneUnit());
  const nlohmann::json json = JsonWithServers({"updates"}, 10);
  EXPECT_EQ(json["unit"]["family"], "Pathvane");
  EXPECT_EQ(json["firmware"]["offered"]["file_name"], "general.hex");
  EXPECT_EQ(json["firmware"]["offered"]["description"], "Pathvane Firmware 3.1");
  EXPECT_EQ(json["database"]["offered"]["file_name"], "Pathvane.OUT");
  EXPECT_EQ(json["database"]["installed"]["source"], "unknown");
  const nlohmann::json plan = JsonWithServers({"update"});
  ASSERT_EQ(plan["plan"]["steps"].size(), 4U);
  EXPECT_EQ(plan["plan"]["link"], "cdc");
  // A Pathvane unit's flash is read twice to verify its backup.
  ASSERT_EQ(plan["plan"]["steps"][0]["step"], "backup");
  EXPECT_EQ(plan["plan"]["steps"][0]["bytes"], 2 * unit_->Model().Flash().size());
}

TEST_F(UpdateCommandTest, NoBackupUpdatesAndSaysSoInTheHistory) {
  const ue::UnitDescription unit = us::SivrekUnit();
  ServeSivrek(unit);
  Plug(unit);
  const nlohmann::json plan = JsonWithServers({"--no-backup", "update"});
  ASSERT_EQ(plan["plan"]["steps"].size(), 2U) << plan.dump(2);
  // Without backups the four steps shrink to two, still with the database before the firmware.
  EXPECT_EQ(plan["plan"]["steps"][0]["step"], "database");
  EXPECT_EQ(plan["plan"]["steps"][1]["step"], "firmware");
  us::ComeBackWithNewFirmware(unit_->Model());
  const nlohmann::json applied = JsonWithServers({"--no-backup", "update", "--apply"});
  EXPECT_EQ(applied["applied"], true) << applied.dump(2);
  EXPECT_EQ(applied["backups"], nlohmann::json::array());
  EXPECT_TRUE(StoreBackupIds(Store()).empty());
  const std::vector<nlohmann::json> history = StoreHistory(Store());
  ASSERT_EQ(history.size(), 2U);
  // Each installation is recorded with backup_declined, which tells a backup that was turned down
  // from one that is missing.
  for (const nlohmann::json& line : history) {
    EXPECT_EQ(line["result"], "written") << line;
    EXPECT_TRUE(line["backup"].is_null()) << line;
    EXPECT_EQ(line["backup_declined"], true) << line;
  }
  unit_->Model().SetHeardHandler(nullptr);
}

TEST_F(UpdateCommandTest, OlderFtdiModelIsCheckedOnItsLink) {
  Serve("quillon/Pathvane.zip", us::PathvaneArchive());
  Serve("quillon/fw.txt", "1,2,0,0,same.hex\n");
  Plug(ue::UnitKind::kPathvaneFtdi9600);
  const Finished text = RunWithServers({"updates"});
  // Status 10 comes from the database alone: the catalogue's 1,2 equals the unit's firmware 1.2.
  // same.hex is not served, and the check gets by without it.
  EXPECT_EQ(text.status, 10) << text.err;
  EXPECT_NE(text.out.find("firmware: up to date: 1.2"), std::string::npos) << text.out;
  const nlohmann::json plan = JsonWithServers({"update"});
  EXPECT_EQ(plan["plan"]["link"], "ftdi");
  ASSERT_EQ(plan["plan"]["steps"].size(), 2U);
  EXPECT_EQ(plan["plan"]["steps"][1]["step"], "database");
}

// An older unit whose position memory the library cannot read takes the database as
// database-install gives it: without positions, saying so, behind the installation's backup.
TEST_F(UpdateCommandTest, UnfitPositionMemoryIsUpdatedWithoutPositions) {
  Serve("quillon/Pathvane.zip", us::PathvaneArchive());
  Serve("quillon/fw.txt", "1,2,0,0,same.hex\n");
  Plug(ue::UnitKind::kPathvaneFtdi9600);
  const std::vector<uint8_t> before = unit_->Model().Flash();
  const Finished text = RunWithServers({"update", "--apply"});
  ASSERT_EQ(text.status, 0) << text.err;
  // Positions that cannot be read do not stop the update: it still succeeds with status 0, and the
  // closing line says what was left out.
  EXPECT_NE(text.out.find("the unit is updated; no personal positions were kept: the unit's "
                          "position memory does not fit the unit\n"),
            std::string::npos)
      << text.out;
  EXPECT_NE(unit_->Model().Flash(), before);
  const std::vector<nlohmann::json> history = StoreHistory(Store());
  // One line, because the firmware is already at 1.2 and only the database is installed.
  ASSERT_EQ(history.size(), 1U);
  EXPECT_EQ(history[0]["operation"], "database-install");
  EXPECT_EQ(history[0]["result"], "written");
  // The id is taken from the history, which ties the entry to a backup that exists. The flash must
  // match the copy from before; the EEPROM is read only now, so a backup that holds it is compared
  // with the unit after the update.
  ExpectBackupHolds(Store(), history[0]["backup"].get<std::string>(), before,
                    unit_->Model().Eeprom());
}

}  // namespace
}  // namespace cli_test
