// positions: personal positions of an emulated Sivrek unit and of image files of both families,
// with the KML export read back by a KML reader and the record stream.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "gpsbabel_reader.h"
#include "position_images.h"
#include "unit_fixture.h"
#include "unit_store_files.h"

namespace cli_test {
namespace {

using namespace position_images;

// Where the camera area begins in the Sivrek flash image. The same value goes to the area's entry
// and to the records, so the two must move together.
constexpr uint32_t kCamStart = 0x400;
// Number of cameras ahead of the personal slots. The tests expect it back as num_cam, so the
// personal slots must stay out of that count.
constexpr uint32_t kCamRecords = 5;

// Five cameras, then three personal slots: Stockholm (bearing bits 12), an erased slot, Faroe
// Islands.
std::vector<uint8_t> SivrekFlash() {
  // Starts as 0x2000 bytes of 0xFF, so whatever the calls below don't write reads as erased flash.
  SivrekImage image(0x2000, 0xFF);
  // The end address is inclusive: 30 * 10 bytes from 0x400 end at 0x52B. The area is larger than
  // its contents, so the count of 5 and not the area's size tells how many cameras there are.
  image.Area(FlashAreaType::Cam, kCamStart, kCamStart + 30 * 10 - 1, kCamRecords);
  // The empty optional is the erased slot, and is what the tests count as the one bad position. It
  // sits between two good ones to show that reading goes on past it.
  PutCamerasAndPositions(
      image.bytes, kCamStart, CameraRow(kCamRecords, 57.7f, 11.9f, 0, 0.01f),
      {Kamera{59.33f, 18.07f, 50, 12}, std::nullopt, Kamera{62.0f, -6.8f, 90, 2}});
  return image.bytes;
}

// The same flash and EEPROM as the image tests use, but inside an emulated unit. The
// identification arguments here and in SivrekType must agree, or the two routes would test
// different units.
ue::UnitDescription SivrekUnit() {
  ue::UnitDescription d = ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {}, 1, 9);
  const std::vector<uint8_t> flash = SivrekFlash();
  // Overwrites only the start of the unit's flash, which must be at least as long as the image;
  // the rest stays as DescribeSivrek made it.
  std::copy(flash.begin(), flash.end(), d.flash.begin());
  d.eeprom = SivrekEeprom(3);
  return d;
}

// The identification that a plugged in unit would give, as hex digits for --sivrek-type, since an
// image file can't be asked what unit it came from.
std::string SivrekType() {
  return HexDigits(ue::SivrekIdentification(ue::UnitKind::kSivrek32Mbit, {}, 1, 9));
}

// Four Pathvane records: two personal ones with good coordinates, one camera, one personal
// position next to 0, 0.
std::vector<uint8_t> PathvaneFlash() {
  // 16 bytes of configuration and then four records of 10 bytes, hence the offsets 16, 26, 36 and
  // 46 below. The count given to PutPathvaneConfig must match the records written.
  std::vector<uint8_t> flash(16 + 4 * 10, 0xFF);
  PutPathvaneConfig(flash, 4);
  // Bit 0x20 marks a record as personal. The second record lacks it and is the camera; the fourth
  // has it, but 0.2, 0.3 is too near 0, 0 to be accepted, which gives num_pc 2 and num_bad_pc 1.
  PutMemPos(flash, 16, 59.33f, 18.07f, 0x20 | 1, 30);
  PutMemPos(flash, 26, 59.40f, 18.10f, 0x01, 50);
  PutMemPos(flash, 36, 60.1f, 19.9f, 0x20 | 6, 70);
  PutMemPos(flash, 46, 0.2f, 0.3f, 0x20, 70);
  return flash;
}

std::string PathvaneId() {
  return HexDigits(ue::PathvaneIdentification(ue::PathvaneIdentity{}));
}

class PositionsCommandTest : public UnitTest {};

// Runs the command twice on the same unit, first as JSON and then as text, and builds the expected
// text from the JSON, so the two forms can't drift apart.
TEST_F(PositionsCommandTest, SivrekUnitListsItsPersonalPositions) {
  Plug(SivrekUnit());
  const nlohmann::json result = JsonOnUnit({"positions"});
  EXPECT_EQ(result["ok"], true);
  EXPECT_EQ(result["num_pc"], 2);
  EXPECT_EQ(result["num_bad_pc"], 1);
  EXPECT_EQ(result["num_cam"], kCamRecords);
  ASSERT_EQ(result["positions"].size(), 2U);
  // The tolerance is there because the coordinates are stored as floats: 59.33f is off by up to
  // about 0.000002 once widened to double, far below 1e-4.
  EXPECT_NEAR(result["positions"][0]["lat"].get<double>(), 59.33, 1e-4);
  EXPECT_NEAR(result["positions"][0]["lon"].get<double>(), 18.07, 1e-4);
  EXPECT_EQ(result["positions"][0]["bearing"], 12);
  EXPECT_EQ(result["positions"][0]["country"], "se");
  // Faroe Islands come from the third slot but are second in the list, because the erased slot is
  // dropped and leaves no gap.
  EXPECT_EQ(result["positions"][1]["country"], "fo");
  EXPECT_FALSE(result["positions"][0]["text"].get<std::string>().empty());

  const Finished text = RunOnUnit({"positions"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, result["positions"][0]["text"].get<std::string>() + "\n" +
                          result["positions"][1]["text"].get<std::string>() + "\n" +
                          "2 personal positions, 1 left out for bad coordinates, 5 positions "
                          "in the unit's memory\n");
}

// Checks the exports by what comes out of them: the stream by its size, one FileRecord per good
// position, and the KML through a separate reader, so a mistake in the writer isn't repeated in
// the check.
TEST_F(PositionsCommandTest, KmlIsReadByAKmlReaderAndTheStreamHoldsTheRecords) {
  Plug(SivrekUnit());
  const std::string kml = folder_.File("positions.kml");
  const std::string stream = folder_.File("positions.bin");
  const nlohmann::json result = JsonOnUnit({"positions", "--kml", kml, "--stream", stream});
  EXPECT_EQ(result["stream_records"], 2);
  EXPECT_EQ(folder_.Read("positions.bin").size(), 2 * sizeof(FileRecord));

  const std::vector<BabelRow> points = ReadWithGpsbabel("kml", kml, false);
  ASSERT_EQ(points.size(), 2U);
  EXPECT_EQ(points[0].at("Name"), "Egen position nr: 1");
  EXPECT_NEAR(std::stod(points[0].at("Latitude")), 59.33, 1e-4);
  EXPECT_NEAR(std::stod(points[0].at("Longitude")), 18.07, 1e-4);
  // Names are numbered by place in the export and not by slot: the third slot becomes number 2.
  EXPECT_EQ(points[1].at("Name"), "Egen position nr: 2");
  EXPECT_NEAR(std::stod(points[1].at("Latitude")), 62.0, 1e-4);
  EXPECT_NEAR(std::stod(points[1].at("Longitude")), -6.8, 1e-4);
}

// Read from the unit, a Pathvane configuration block that does not fit it is reset, behind a
// backup of what the reset writes over and with a history line; one that fits is only read.
struct UnitReadCase {
  const char* name;
  uint8_t memory_type;  // in the unit's block: 5 fits the current model
  bool store_blocked;   // a file where the store's folder would be
  int status;
  bool reset;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// UnitReadCase. It shows the case's name in place of a dump of the struct's bytes.
void PrintTo(const UnitReadCase& c, std::ostream* os) {
  *os << c.name;
}

class PathvaneUnitPositionsTest : public UnitTest,
                                  public ::testing::WithParamInterface<UnitReadCase> {};

// Plugs in a unit whose block fits or not, runs positions once and compares flash, backups and
// history with the state before. The reset case then goes on to restore the backup and read again.
TEST_P(PathvaneUnitPositionsTest, AnUnfitBlockIsResetOnlyBehindABackup) {
  const UnitReadCase& c = GetParam();
  ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
  std::vector<uint8_t> start = PathvaneFlash();
  // Changes the memory type alone, so the records stay good and a reset can only come from this
  // byte.
  start[5] = c.memory_type;
  std::copy(start.begin(), start.end(), d.flash.begin());
  ue::EmulatedUnit& unit = Plug(d);
  const std::vector<uint8_t> before = unit.Flash();
  // A plain file at the store's path keeps a folder from being made there. The temporary stream
  // closes at the end of the statement, so the file is in place before the program starts.
  if (c.store_blocked) std::ofstream(Store()) << "in the way";

  const Finished run = RunOnUnit({"positions"});
  ASSERT_EQ(run.status, c.status) << run.err;
  const std::vector<std::string> ids = StoreBackupIds(Store());
  const std::vector<nlohmann::json> history = StoreHistory(Store());
  // Has to come before the test of c.reset: the blocked case has reset true as well and would
  // otherwise go on to expect a backup. Unchanged flash shows that the backup is tried before
  // anything is written.
  if (c.store_blocked) {
    // rfind with position 0 matches only at the start of the text, so this is a prefix check; the
    // system's reason may follow.
    EXPECT_EQ(run.err.rfind("tripbook-unit positions: no backup: cannot write " + Store(), 0), 0U)
        << run.err;
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    EXPECT_EQ(unit.Flash(), before);
    return;
  }
  if (!c.reset) {
    EXPECT_NE(run.out.find("2 personal positions, 1 left out for bad coordinates, 4 positions"),
              std::string::npos)
        << run.out;
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(unit.Flash(), before);
    return;
  }
  // Stops the test here if there is no backup, as ids[0] below would be out of range.
  ASSERT_EQ(ids.size(), 1U);
  const std::string& id = ids[0];
  EXPECT_EQ(run.out,
            "the unit's position memory did not fit the unit and was reset to empty; backup " + id +
                " holds what it held (tripbook-unit restore " + id +
                " writes it back)\n"
                "0 personal positions, 0 left out for bad coordinates, 0 positions in the unit's "
                "memory\n");
  const nlohmann::json manifest = ExpectBackupHolds(Store(), id, before, {});
  EXPECT_EQ(manifest["operation"], "positions-reset");
  EXPECT_FALSE(manifest["files"].empty());
  ASSERT_EQ(history.size(), 1U);
  EXPECT_EQ(history[0]["operation"], "positions-reset");
  EXPECT_EQ(history[0]["result"], "written");
  EXPECT_EQ(history[0]["backup"], id);
  EXPECT_NE(unit.Flash(), before);

  // What it held comes back, and the next read resets it again, with a backup of its own.
  const nlohmann::json restored = JsonOnUnit({"restore", id});
  // The restore brings back the unfit memory type along with the records, which is why the next
  // positions finds the block unfit once more.
  EXPECT_EQ(unit.Flash(), before) << restored.dump();
  const nlohmann::json again = JsonOnUnit({"positions"});
  EXPECT_EQ(again["ok"], true);
  EXPECT_EQ(again["position_memory_reset"], true);
  EXPECT_TRUE(again["backup"].is_string()) << again.dump();
}

// The name ends the test's full name, as in
// Cli/PathvaneUnitPositionsTest.AnUnfitBlockIsResetOnlyBehindABackup/FittingBlockIsOnlyRead, so
// names must be unique within the suite and hold no spaces or dashes.
INSTANTIATE_TEST_SUITE_P(
    Cli, PathvaneUnitPositionsTest,
    ::testing::Values(UnitReadCase{"FittingBlockIsOnlyRead", 5, false, 0, false},
                      UnitReadCase{"UnfitBlockIsResetBehindABackup", 7, false, 0, true},
                      UnitReadCase{"UnwritableStoreRefusesTheReset", 7, true, 1, true}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// One play-sound call and its outcome. message need only occur somewhere in standard error, so an
// empty one matches whatever is there; out must match exactly.
struct SoundCase {
  const char* name;
  ue::UnitKind kind;
  std::vector<std::string> args;
  int status;
  std::string out;      // text mode
  std::string message;  // standard error
  std::vector<uint8_t> played;
};

void PrintTo(const SoundCase& c, std::ostream* os) {
  *os << c.name;
}

class PlaySoundTest : public UnitTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(PlaySoundTest, PlaysOnSivrekUnitsOnly) {
  const SoundCase& c = GetParam();
  Plug(c.kind);
  std::vector<std::string> args = {"play-sound"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Finished run = RunOnUnit(args);
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.out, c.out);
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  // Compares with what the emulated unit itself recorded. An empty list in the refused cases shows
  // that no sound was played before the error.
  EXPECT_EQ(unit_->Model().SoundsPlayed(), c.played);
}

// Status 2 stands for arguments that can't be used and 1 for a unit that can't do it. 256 is the
// first number past a byte's range, and 0x10 played as 16 shows that hex is accepted.
INSTANTIATE_TEST_SUITE_P(
    Cli, PlaySoundTest,
    ::testing::Values(
        SoundCase{"Sivrek", ue::UnitKind::kSivrek32Mbit, {"7"}, 0, "sound 7 played\n", "", {7}},
        SoundCase{"SivrekHexNumber",
                  ue::UnitKind::kSivrekPic32,
                  {"0x10"},
                  0,
                  "sound 16 played\n",
                  "",
                  {16}},
        SoundCase{"Pathvane",
                  ue::UnitKind::kPathvaneCurrent,
                  {"7"},
                  1,
                  "",
                  "tripbook-unit play-sound: only Sivrek units play sounds\n",
                  {}},
        SoundCase{"NumberTooLarge",
                  ue::UnitKind::kSivrek32Mbit,
                  {"256"},
                  2,
                  "",
                  "a sound number is 0 to 255",
                  {}},
        SoundCase{"NotANumber", ue::UnitKind::kSivrek32Mbit, {"loud"}, 2, "", "not a number", {}}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(PositionsCommandTest, PlaySoundJsonSaysOk) {
  Plug(ue::UnitKind::kSivrek32Mbit);
  EXPECT_EQ(JsonOnUnit({"play-sound", "3"}), nlohmann::json::parse(R"({"ok": true})"));
}

// The counts are those of the images built above. num_cam differs in meaning by family: Sivrek's 5
// leaves out the three personal slots, while Pathvane's 4 takes in all its records, personal ones
// too.
struct ImageCase {
  const char* name;
  std::vector<std::string> unit;  // the unit's description
  std::vector<uint8_t> flash;
  std::vector<uint8_t> eeprom;  // empty: none given
  int num_pc;
  int num_bad_pc;
  int num_cam;
};

void PrintTo(const ImageCase& c, std::ostream* os) {
  *os << c.name;
}

class PositionsImageTest : public ::testing::TestWithParam<ImageCase> {
 protected:
  TestFolder folder_;
};

// The command line goes in order: the unit's description, the general options with the image
// files, and the command last. No unit is plugged in.
TEST_P(PositionsImageTest, ReadsThePositionsFromTheImages) {
  const ImageCase& c = GetParam();
  std::vector<std::string> args = c.unit;
  args.insert(args.end(), {"--json", "--flash", folder_.Write("flash.bin", c.flash)});
  // Pathvane keeps its count and records in flash alone, so its case gives no EEPROM and the
  // option is left out.
  if (!c.eeprom.empty()) args.insert(args.end(), {"--eeprom", folder_.Write("ee.bin", c.eeprom)});
  args.push_back("positions");
  const Finished run = RunTripbookUnit(args);
  ASSERT_EQ(run.status, 0) << run.err;
  const nlohmann::json result = nlohmann::json::parse(run.out);
  EXPECT_EQ(result["num_pc"], c.num_pc);
  EXPECT_EQ(result["num_bad_pc"], c.num_bad_pc);
  EXPECT_EQ(result["num_cam"], c.num_cam);
  // Bad positions are only counted, never listed.
  EXPECT_EQ(result["positions"].size(), static_cast<std::size_t>(c.num_pc));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, PositionsImageTest,
    ::testing::Values(
        ImageCase{
            "Sivrek", {"--sivrek-type", SivrekType()}, SivrekFlash(), SivrekEeprom(3), 2, 1, 5},
        ImageCase{"Pathvane", {"--pathvane-id", PathvaneId()}, PathvaneFlash(), {}, 2, 1, 4}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

std::vector<uint8_t> DamagedEeprom() {
  std::vector<uint8_t> eeprom = SivrekEeprom(3);
  // Flipping a bit with XOR changes the byte whatever it held, and the size stays right, so the
  // image gets past the size check and fails on its check bytes.
  eeprom[kPersonalCamPosOffset] ^= 0x01;
  return eeprom;
}

struct BadCase {
  const char* name;
  std::vector<uint8_t> eeprom;  // empty: none given
  std::vector<std::string> args;
  int status;
  std::string message;
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.name;
}

class PositionsBadInputTest : public ::testing::TestWithParam<BadCase> {
 protected:
  TestFolder folder_;
};

// The flash image is good in each case, so the failure comes from the case's EEPROM or arguments.
// c.args follow the command because they are options of positions itself.
TEST_P(PositionsBadInputTest, EndsWithOneClearLine) {
  const BadCase& c = GetParam();
  std::vector<std::string> args = {"--sivrek-type", SivrekType(), "--flash",
                                   folder_.Write("flash.bin", SivrekFlash())};
  if (!c.eeprom.empty()) args.insert(args.end(), {"--eeprom", folder_.Write("ee.bin", c.eeprom)});
  args.push_back("positions");
  args.insert(args.end(), c.args.begin(), c.args.end());
  const Finished run = RunTripbookUnit(args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(LineCount(run.err), 1) << run.err;
  EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
}

// A missing --eeprom is a usage error and ends with 2; files that can't be used or written end
// with 1. SivrekEeprom(3, 100) makes 100 bytes where the unit has 128.
INSTANTIATE_TEST_SUITE_P(
    Cli, PositionsBadInputTest,
    ::testing::Values(
        BadCase{"SivrekWithoutEeprom", {}, {}, 2, "--eeprom FILE"},
        BadCase{"EepromOfTheWrongSize", SivrekEeprom(3, 100), {}, 1, "this unit's EEPROM has 128"},
        BadCase{"KmlInAMissingFolder",
                SivrekEeprom(3),
                {"--kml", "/nonexistent/folder/p.kml"},
                1,
                "/nonexistent/folder/p.kml"},
        BadCase{"EepromWithWrongCheckBytes", DamagedEeprom(), {}, 1, "tripbook-unit positions: "}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace cli_test
