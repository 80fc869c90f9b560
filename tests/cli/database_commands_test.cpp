// Database commands against an emulated Sivrek unit and the loopback web server: the list,
// the downloads, the per-country listing and the installation that keeps the unit's personal
// positions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "database_image.h"
#include "database_scenario.h"
#include "device/base/little_endian.h"
#include "position_images.h"
#include "private_system_bus.h"
#include "server_fixture.h"
#include "sivrek_image.h"
#include "test_zip.h"
#include "time_zone.h"
#include "unit_emulator/sample_unit.h"
#include "unit_store_files.h"

namespace cli_test {
namespace {

using namespace position_images;
using namespace database_scenario;

// "DB" line for the unit: format 6.2, its three configuration bytes, firmware 1.9, the image
// name, the required areas (cameras) and the name id.
std::string CatalogueFor(const ue::UnitDescription& unit, const std::string& areas = "00") {
  const std::vector<uint8_t>& id = unit.identification;  // Ver_Hi, Ver_Lo, HW_Ver, config
  // The configuration bytes and version are copied from the unit's own identification, so the line
  // fits whichever unit is passed in.
  return "MIN_VER 1.0\r\nCURRENT_VER 1.9\r\n; databases\r\nDB 0602" +
         HexDigits({id[3], id[4], id[5], id[0], id[1]}) + " db.bin " + areas +
         " 01\r\nNAME_DB 01 Sverige\r\n";
}

class DatabaseCommandTest : public ServerUnitTest {
 protected:
  void SetUp() override {
    const ue::UnitDescription unit = OlderDatabaseUnit();
    Serve("sivrek.txt", CatalogueFor(unit));
    test_zip::Entry entry = test_zip::Named("db.bin", DatabaseImage());
    entry.deflate = true;
    Serve("sivrek/db.zip", test_zip::Make({entry}));
    Plug(unit);
  }
};

TEST_F(DatabaseCommandTest, ListWithAndWithoutDownload) {
  // The image's date is local time, written with its offset.
  const test_support::ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
  const nlohmann::json listed = JsonWithServers({"databases"});
  EXPECT_EQ(listed["databases"], nlohmann::json::parse(R"([{"index": 0, "description": "Sverige",
      "filename": "db.bin", "archive": "db.zip", "downloaded": false, "required_areas": [0]}])"));
  EXPECT_EQ(web_->FileRequests(), 1U);  // the catalogue only

  const nlohmann::json downloaded = JsonWithServers({"databases", "--download"});
  ASSERT_EQ(downloaded["databases"].size(), 1U);
  const nlohmann::json& entry = downloaded["databases"][0];
  EXPECT_EQ(entry["downloaded"], true);
  EXPECT_EQ(entry["file_date"], "2025-01-15T13:33:02+01:00");
  EXPECT_EQ(entry["top_address"], kTop);

  const Finished text = RunWithServers({"databases"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "0  Sverige  (db.bin)\n");
}

TEST_F(DatabaseCommandTest, InfoCountsTheCamerasPerCountry) {
  const Finished text = RunWithServers({"database-info", "0"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "Fartkameror\nSvenska 20\n");
  const nlohmann::json json = JsonWithServers({"database-info", "0"});
  EXPECT_EQ(json["ok"], true);
  EXPECT_EQ(json["lines"], nlohmann::json::parse(R"(["Fartkameror", "Svenska 20"])"));

  // Index 1 is one past the only entry: a well-formed request that fails with status 1. A negative
  // index is refused as a usage error with status 2.
  const Finished missing = RunWithServers({"database-info", "1"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err,
            "tripbook-unit database-info: there is no entry 1; the list has 1 entry (see "
            "databases)\n");
  const Finished negative = RunWithServers({"database-info", "-1"});
  EXPECT_EQ(negative.status, 2);
}

TEST_F(DatabaseCommandTest, InstallKeepsThePersonalPositionsAndReservesSlots) {
  const nlohmann::json json =
      JsonWithServers({"database-install", "0", "--keep-positions", "--reserve", "10"});
  EXPECT_EQ(json["ok"], true) << json.dump();
  EXPECT_EQ(json["positions_kept"], 2);
  // Down from 3 to 2: the empty slot is dropped, and the ten reserved slots are not counted.
  EXPECT_EQ(GetLeU16(&unit_->Eeprom()[kPersonalCamPosOffset]), 2);
  // The new database's cameras, then the two positions carried over, then the 10 reserved
  // slots, still erased.
  const nlohmann::json positions = JsonOnUnit({"positions"});
  EXPECT_EQ(positions["num_cam"], kCameras);
  EXPECT_EQ(positions["num_pc"], 2);
  // The two positions keep their order: 59.33, 18.07 lies in Sweden and 62.0, -6.8 in the Faroe
  // Islands.
  EXPECT_EQ(positions["positions"][0]["country"], "se");
  EXPECT_EQ(positions["positions"][1]["country"], "fo");
  // The two kept positions take 20 bytes after the cameras, and the 10 reserved slots the next
  // 100. The database image is filled with 0x00 there, so 0xFF shows that its bytes were not
  // written over the slots.
  const std::vector<uint8_t> reserved = unit_->Model().FlashRange(kCamEnd + 20, 100);
  EXPECT_TRUE(std::all_of(reserved.begin(), reserved.end(), [](uint8_t b) { return b == 0xFF; }));
}

// A database image has no journal area of its own; installed on a journal unit, the unit's
// journal area stays in its flash index and the journal reads as before. Only the installation
// keeps the computer awake (the logind stand-in on the test's own system bus counts).
TEST_F(DatabaseCommandTest, InstallOnAJournalUnitKeepsTheJournal) {
  test_support::PrivateSystemBus bus(true);
  ASSERT_TRUE(bus.Started());
  const ue::UnitDescription unit = ue::SampleJournalUnit(ue::UnitKind::kSivrek32Mbit);
  Serve("sivrek.txt", CatalogueFor(unit));
  Plug(unit);
  auto journal_area = [](const nlohmann::json& map) {
    for (const nlohmann::json& area : map["areas"]) {
      if (area["type"] == static_cast<int>(FlashAreaType::Log)) return area;
    }
    return nlohmann::json();
  };
  const nlohmann::json map_before = JsonOnUnit({"flash-map"});
  const nlohmann::json trips_before = JsonOnUnit({"journal"});
  ASSERT_FALSE(journal_area(map_before).is_null()) << map_before.dump();
  ASSERT_FALSE(trips_before["trips"].empty()) << trips_before.dump();

  const nlohmann::json installed = JsonWithServers({"database-install", "0", "--keep-positions"});
  ASSERT_EQ(installed["ok"], true) << installed.dump();

  const nlohmann::json map_after = JsonOnUnit({"flash-map"});
  EXPECT_EQ(journal_area(map_after)["start"], journal_area(map_before)["start"]);
  EXPECT_EQ(journal_area(map_after)["stop"], journal_area(map_before)["stop"]);
  EXPECT_EQ(journal_area(map_after)["records"], journal_area(map_before)["records"]);
  EXPECT_EQ(JsonOnUnit({"journal"})["trips"], trips_before["trips"]);
  // The computer was kept awake for the installation alone.
  EXPECT_TRUE(bus.WaitAllReleased());
  EXPECT_EQ(bus.Calls().size(), 1U);
}

TEST_F(DatabaseCommandTest, InstallLeavesAVerifiedBackupThatRestoreWritesBack) {
  const std::vector<uint8_t> flash = unit_->Flash();
  const std::vector<uint8_t> eeprom = unit_->Eeprom();
  const nlohmann::json installed = JsonWithServers({"database-install", "0"});
  ASSERT_EQ(installed["ok"], true) << installed.dump();
  ASSERT_TRUE(installed["backup"].is_string()) << installed.dump();
  const std::string id = installed["backup"];
  const nlohmann::json manifest = ExpectBackupHolds(Store(), id, flash, eeprom);
  ASSERT_EQ(manifest["files"].size(), 2U);  // the EEPROM and the whole flash
  EXPECT_EQ(manifest["files"][1]["size"], flash.size());
  EXPECT_EQ(manifest["operation"], "database-install");
  EXPECT_NE(unit_->Flash(), flash);
  EXPECT_NE(unit_->Eeprom(), eeprom);

  const std::vector<nlohmann::json> history = StoreHistory(Store());
  ASSERT_EQ(history.size(), 1U);
  EXPECT_EQ(history[0]["detail"], "Sverige");
  EXPECT_EQ(history[0]["result"], "written");
  EXPECT_EQ(history[0]["backup"], id);
  EXPECT_EQ(history[0]["before"]["bytes"], flash.size() + eeprom.size());
  EXPECT_EQ(history[0]["after"]["bytes"], kTop);
  EXPECT_EQ(history[0]["after"]["database"]["name"], "Sverige");
  const nlohmann::json unit_record = JsonFile(StoreUnitFolder(Store()) + "/unit.json");
  EXPECT_EQ(unit_record["installed_database"]["name"], "Sverige");
  EXPECT_EQ(unit_record["installed_database"]["date"], "2025-01-15T13:33:02+00:00");

  const Finished restored = RunOnUnit({"restore", id});
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(unit_->Flash(), flash);
  EXPECT_EQ(unit_->Eeprom(), eeprom);
}

// A failure is one line on standard error; the memo lines before it go to a terminal only.
TEST_F(DatabaseCommandTest, ADamagedDatabaseEndsWithOneLine) {
  database_image::DatabaseImage spoilt;
  spoilt.Camera(1, 91.5f, 200.0f);
  test_zip::Entry entry = test_zip::Named("db.bin", spoilt.bytes);
  entry.deflate = true;
  Serve("sivrek/db.zip", test_zip::Make({entry}));
  const std::string line = "tripbook-unit database-info: invalid speed camera coordinates found";
  const Finished run = RunWithServers({"database-info", "0"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, line + "\n");

  ChildProcess terminal(UnitArguments(WithServers({"database-info", "0"})), true);
  const Finished shown = terminal.Wait();
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.err, "Laddar hem databas...\r\n" + line + "\r\n");
}

// An older unit behind the FTDI bridge, whose position memory the library cannot read, takes the
// database as the window installs it: without the positions, and saying so.
class FtdiDatabaseInstallTest : public ServerUnitTest {
 protected:
  // A Pathvane database of one camera.
  void ServeOneCameraDatabase() {
    FileRecord record{};
    record.Latitude = TPathvaneSivrek::FloatToPic32(58.0f);
    record.Longitude = TPathvaneSivrek::FloatToPic32(15.5f);
    record.Flags = 0x01;
    std::memcpy(record.CountryCode, "se", 2);
    const auto raw = RecordBytes(record);
    Serve("quillon/Pathvane.zip",
          test_zip::Make({test_zip::Named("Pathvane.OUT", {raw.begin(), raw.end()})}));
  }
};

TEST_F(FtdiDatabaseInstallTest, InstallsWithoutThePositionsItCannotRead) {
  ServeOneCameraDatabase();
  Plug(ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi9600));
  const Finished text = RunWithServers({"database-install", "0", "--keep-positions"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("no personal positions were kept: the unit's position memory does not "
                          "fit the unit\n"),
            std::string::npos)
      << text.out;
  EXPECT_EQ(GetLeU16(unit_->Model().FlashRange(0, 2).data()), 1);
  // The installed database laid the memory out for the unit: now its positions are read.
  const nlohmann::json json = JsonWithServers({"database-install", "0", "--keep-positions"});
  EXPECT_EQ(json["ok"], true) << json.dump();
  EXPECT_EQ(json["positions_kept"], 0);
  EXPECT_EQ(json["position_memory_unfit"], false);
}

// A current unit whose configuration block does not fit it: the positions are not read, so
// nothing is written before the installation's own backup, which holds the block as it was.
TEST_F(FtdiDatabaseInstallTest, UnfitBlockIsLeftToTheInstallationsBackup) {
  ServeOneCameraDatabase();
  ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
  std::vector<uint8_t> block(16);
  PutPathvaneConfig(block, 3, 7);
  std::copy(block.begin(), block.end(), d.flash.begin());
  const std::vector<uint8_t> before = d.flash;
  const std::vector<uint8_t> eeprom = Plug(d).Eeprom();
  const nlohmann::json json = JsonWithServers({"database-install", "0", "--keep-positions"});
  EXPECT_EQ(json["ok"], true) << json.dump();
  EXPECT_EQ(json["position_memory_unfit"], true);
  const std::vector<nlohmann::json> history = StoreHistory(Store());
  ASSERT_EQ(history.size(), 1U);
  EXPECT_EQ(history[0]["operation"], "database-install");
  ExpectBackupHolds(Store(), json["backup"].get<std::string>(), before, eeprom);
}

TEST_F(DatabaseCommandTest, ReserveThatIsNotANumberIsAUsageError) {
  const Finished run = RunWithServers({"database-install", "0", "--reserve", "many"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "tripbook-unit database-install: --reserve: not a number: \"many\"\n");
  // The arguments are checked before anything is fetched.
  EXPECT_EQ(web_->FileRequests(), 0U);
}

struct VerifyCase {
  const char* name;
  bool stolen_area;   // the unit also has a stolen-unit area
  // Two hex digits for each area: "00" is cameras alone, "0004" cameras and the stolen-unit area.
  std::string areas;  // what the catalogue line requires
  bool relaxed;
  int status;
  std::string out;  // text mode
};

void PrintTo(const VerifyCase& c, std::ostream* os) {
  *os << c.name;
}

// Has no SetUp of its own because both the unit and the catalogue depend on the case; the test
// body serves and plugs them.
class VerifyAreasTest : public ServerUnitTest, public ::testing::WithParamInterface<VerifyCase> {};

TEST_P(VerifyAreasTest, InstalledAreasAgainstTheCatalogue) {
  const VerifyCase& c = GetParam();
  const ue::UnitDescription unit = OlderDatabaseUnit(c.stolen_area);
  Serve("sivrek.txt", CatalogueFor(unit, c.areas));
  Plug(unit);
  std::vector<std::string> args = {"verify-areas"};
  if (c.relaxed) args.push_back("--relaxed");
  const Finished text = RunWithServers(args);
  EXPECT_EQ(text.status, c.status) << text.err;
  EXPECT_EQ(text.out, c.out);
  if (c.status != 0) {
    EXPECT_EQ(text.err,
              "tripbook-unit verify-areas: the installed areas fit no database line of the "
              "catalogue made for this unit\n");
  }
  args.insert(args.begin(), "--json");
  const Finished json = RunWithServers(args);
  EXPECT_EQ(nlohmann::json::parse(json.out)["ok"], c.status == 0);
}

// Relaxed mode forgives an area the line does not ask for, but not a missing one: the last case
// fails even with --relaxed. The extra stolen-unit area fails only in strict mode, and fits there
// as well once the line lists it.
INSTANTIATE_TEST_SUITE_P(Cli, VerifyAreasTest,
                         ::testing::Values(VerifyCase{"ExactSet", false, "00", false, 0,
                                                      "the installed areas fit the catalogue\n"},
                                           VerifyCase{"ExtraAreaStrict", true, "00", false, 1, ""},
                                           VerifyCase{"ExtraAreaRelaxed", true, "00", true, 0,
                                                      "the installed areas fit the catalogue\n"},
                                           VerifyCase{"StolenAreaKeptByTheLine", true, "0004",
                                                      false, 0,
                                                      "the installed areas fit the catalogue\n"},
                                           VerifyCase{"MissingArea", false, "0004", true, 1, ""}),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace cli_test
