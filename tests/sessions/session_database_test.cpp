// A database installation recorded with --trace against an emulated unit and the loopback web
// server, then replayed with the same server: the same output. The installation writes
// today's date into the unit, so this session is recorded and replayed in one run instead of
// being kept in the corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "database_scenario.h"
#include "position_images.h"
#include "server_fixture.h"
#include "session_replay.h"
#include "sivrek_image.h"
#include "test_zip.h"

namespace sessions_test {
namespace {

using namespace position_images;
using namespace database_scenario;
namespace ue = tools::unit_emulator;

class DatabaseSessionTest : public cli_test::ServerUnitTest {
 protected:
  void SetUp() override {
    const ue::UnitDescription unit = OlderDatabaseUnit();
    const std::vector<uint8_t>& id = unit.identification;
    Serve("sivrek.txt", "MIN_VER 1.0\r\nCURRENT_VER 1.9\r\nDB 0602" +
                            cli_test::HexDigits({id[3], id[4], id[5], id[0], id[1]}) +
                            " db.bin 00 01\r\nNAME_DB 01 Sverige\r\n");
    test_zip::Entry entry = test_zip::Named("db.bin", DatabaseImage());
    entry.deflate = true;
    Serve("sivrek/db.zip", test_zip::Make({entry}));
    Plug(unit);
  }
};

TEST_F(DatabaseSessionTest, RecordedInstallationReplaysToTheSameOutput) {
  const std::string trace = folder_.File("install.trace");
  const cli_test::Finished recorded = RunOnUnit(
      WithServers({"--json", "--trace", trace, "database-install", "0", "--keep-positions"}));
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const nlohmann::json expected = Parse(recorded.out);
  ASSERT_EQ(expected["ok"], true) << recorded.out;

  const std::string text = ReadWholeFile(trace);
  const Replayed replayed = Replay(trace, ReplayArguments(text), folder_.File(""));
  ASSERT_FALSE(replayed.port.empty()) << replayed.emulator.err;
  EXPECT_EQ(replayed.emulator.status, 0) << replayed.emulator.err;
  EXPECT_EQ(replayed.host.status, 0) << replayed.host.err;
  // The same exchanges, the backup among them; only the backup's name (its time) may differ.
  nlohmann::json output = Parse(replayed.host.out);
  nlohmann::json wanted = expected;
  ASSERT_TRUE(output["backup"].is_string()) << replayed.host.out;
  ASSERT_TRUE(wanted["backup"].is_string()) << recorded.out;
  output.erase("backup");
  wanted.erase("backup");
  EXPECT_EQ(output, wanted);
}

}  // namespace
}  // namespace sessions_test
