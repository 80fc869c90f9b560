// tripbook-unit against emulated units: identification, EEPROM, flash reads and writes, the
// flash map and the flash check, each run as a process with --port.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database_image.h"
#include "unit_emulator/gps_receivers.h"
#include "unit_fixture.h"

namespace cli_test {
namespace {

// Runs tripbook-unit as a process against an emulated unit and checks both sides: the status and
// output of the process, and the memory and heard commands of the emulator. A test plugs a unit in
// first, then prepares its model where needed, and only then runs the command. Several tests
// repeat the command offline on images saved from the unit and require the same answer. Tables of
// cases feed the parameterised fixtures, so a new kind of unit or outcome is mostly a new row.
struct KindCase {
  const char* name;
  ue::UnitKind kind;
  const char* family;
  const char* memory_type;
  int model;
};

void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.name;
}

// Each row runs through all the KindTest tests, so a kind added here must support identification
// as well as flash reads and writes in the ranges used there.
const KindCase kKinds[] = {
    {"Sivrek32Mbit", ue::UnitKind::kSivrek32Mbit, "Sivrek", "32Mbit", 4},
    {"SivrekPic32", ue::UnitKind::kSivrekPic32, "Sivrek", "128Mbit", 4},
    {"PathvaneCurrent", ue::UnitKind::kPathvaneCurrent, "Pathvane", "AT45DB041", 3},
    {"PathvaneFtdi9600", ue::UnitKind::kPathvaneFtdi9600, "Pathvane", "24FC512", 2},
};

// The bytes rise by 7 modulo 251: seed 11 gives 11, 18, 25 and so on. The pattern repeats after
// 251 bytes, which fits no power of two, so data shifted by a page would not match. No byte is
// 0xFF, so erased flash cannot pass for data.
std::vector<uint8_t> Pattern(std::size_t size, unsigned seed) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<uint8_t>((k * 7 + seed) % 251);
  return bytes;
}

class KindTest : public UnitTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(KindTest, IdentifyShowsTheUnit) {
  const KindCase& c = GetParam();
  Plug(c.kind);
  const nlohmann::json id = JsonOnUnit({"identify"});
  EXPECT_EQ(id["family"], c.family);
  EXPECT_EQ(id["memory_type"], c.memory_type);
  EXPECT_EQ(id["model"], c.model);
  EXPECT_EQ(id["flash_size"], ue::FlashSize(c.kind));
  EXPECT_EQ(id["port"], unit_->Path());
  // These values are checked for presence alone, since the table has no expectation for them.
  for (const char* key : {"name", "version", "version_type", "page_size", "pages", "eeprom_size",
                          "capabilities", "latest_log", "serial"}) {
    EXPECT_TRUE(id.contains(key)) << key;
  }
}

TEST_P(KindTest, ReadFlashWritesTheRangeToAFile) {
  const KindCase& c = GetParam();
  Plug(c.kind);
  const std::vector<uint8_t> pattern = Pattern(3000, 11);
  unit_->Model().WriteFlash(1000, pattern);
  // Start and length take decimal or hexadecimal numbers: 0xBB8 is 3000, so the range runs from
  // 1000 to 3999 and equals the bytes written above.
  const Finished run = RunOnUnit({"read-flash", "1000", "0xBB8", "-o", folder_.File("range.bin")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder_.Read("range.bin"), pattern);
  EXPECT_EQ(run.out, "read 3000 bytes into " + folder_.File("range.bin") + "\n");
}

TEST_P(KindTest, WriteFlashProgramsAndVerifies) {
  const KindCase& c = GetParam();
  Plug(c.kind);
  const std::vector<uint8_t> pattern = Pattern(2000, 3);
  const nlohmann::json result =
      JsonOnUnit({"write-flash", "4096", folder_.Write("data.bin", pattern), "--verify"});
  EXPECT_EQ(result["ok"], true);
  EXPECT_EQ(result["bytes"], 2000);
  // Reads the emulator's memory directly, so the test does not rest on the program's own
  // verification.
  EXPECT_EQ(unit_->Model().FlashRange(4096, 2000), pattern);
}

INSTANTIATE_TEST_SUITE_P(Cli, KindTest, ::testing::ValuesIn(kKinds),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST_F(UnitTest, IdentifyInTextModeListsTheFields) {
  Plug(ue::UnitKind::kSivrek32Mbit);
  const Finished run = RunOnUnit({"identify"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("family: Sivrek\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("memory_type: 32Mbit\n"), std::string::npos) << run.out;
}

TEST_F(UnitTest, StrictIdentifyRefusesOldErrorFlagsThatTheDefaultClears) {
  ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kSivrek32Mbit);
  // The flags are part of the description and must be set before the unit is plugged in.
  d.stale_flags = 0x08;
  Plug(d);
  // The strict run comes first, while the old flags still stand; the default run clears them, and
  // a strict run after it would find nothing to refuse.
  const Finished strict = RunOnUnit({"identify", "--strict"});
  EXPECT_EQ(strict.status, 1);
  EXPECT_EQ(LineCount(strict.err), 1) << strict.err;
  const Finished relaxed = RunOnUnit({"identify"});
  EXPECT_EQ(relaxed.status, 0) << relaxed.err;
}

struct EepromCase {
  const char* name;
  ue::UnitKind kind;
  const char* unit_option;  // how the offline run describes the unit
  const char* field;        // one decoded field
};

void PrintTo(const EepromCase& c, std::ostream* os) {
  *os << c.name;
}

class EepromTest : public UnitTest, public ::testing::WithParamInterface<EepromCase> {};

TEST_P(EepromTest, SavedImageDecodesOfflineAsOnTheUnit) {
  const EepromCase& c = GetParam();
  Plug(c.kind);
  const std::string saved = folder_.File("unit.eeprom");
  const nlohmann::json online = JsonOnUnit({"eeprom", "--save", saved});
  // Guards the comparison at the end: two results that both lack the decoded fields would
  // otherwise be equal.
  ASSERT_TRUE(online.contains(c.field)) << online.dump();
  EXPECT_EQ(folder_.Read("unit.eeprom"), unit_->Eeprom());

  // Taken from the emulated unit, so the offline run decodes the saved bytes for exactly the same
  // type of unit.
  const std::string id = HexDigits(unit_->Model().Description().identification);
  const Finished offline =
      RunTripbookUnit({"--json", c.unit_option, id, "--eeprom", saved, "eeprom"});
  ASSERT_EQ(offline.status, 0) << offline.err;
  // Compares the whole objects, so a field that appears in just one of the two runs fails the
  // test.
  EXPECT_EQ(Parse(offline.out), online);
}

const EepromCase kEepromCases[] = {
    {"Sivrek", ue::UnitKind::kSivrek32Mbit, "--sivrek-type", "TripbookCount"},
    {"SivrekPic32", ue::UnitKind::kSivrekPic32, "--sivrek-type", "gps_baud"},
    {"Pathvane", ue::UnitKind::kPathvaneCurrent, "--pathvane-id", "NumLog"},
};

INSTANTIATE_TEST_SUITE_P(Cli, EepromTest, ::testing::ValuesIn(kEepromCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Commands whose outcome the device library decides for the unit in hand, also where it is a
// failure: the command reports the library's result, not a refusal of its own.
struct LibraryAnswerCase {
  const char* name;
  ue::UnitKind kind;
  uint8_t version_hi;
  uint8_t version_lo;
  std::optional<uint8_t> memory_type;  // older Pathvane: memory type byte at flash address 5
  std::vector<std::string> args;       // "@out" stands for a file in the test's folder
  int status;
  nlohmann::json fields;  // expected in the JSON result
  std::string message;    // on standard error; empty when the command succeeds
  bool offline_too;       // the same from the unit's images, described by --pathvane-id
};

void PrintTo(const LibraryAnswerCase& c, std::ostream* os) {
  *os << c.name;
}

class LibraryAnswerTest : public UnitTest, public ::testing::WithParamInterface<LibraryAnswerCase> {
 protected:
  // The table is built before any test folder exists, so its rows carry a placeholder that is
  // replaced here by a path in the folder of the running test.
  std::vector<std::string> Arguments(const std::vector<std::string>& args) const {
    std::vector<std::string> out = args;
    for (std::string& arg : out) {
      if (arg == "@out") arg = folder_.File("out.bin");
    }
    return out;
  }
  // Serves both the online and the offline run, which must therefore give the same status, fields
  // and message.
  void ExpectAnswer(const Finished& run) const {
    const LibraryAnswerCase& c = GetParam();
    EXPECT_EQ(run.status, c.status) << run.err;
    const nlohmann::json result = Parse(run.out);
    // Compares the listed fields only; the result may hold others.
    for (const auto& [key, value] : c.fields.items()) EXPECT_EQ(result[key], value) << key;
    if (c.message.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(result["message"], c.message);
      // The first argument of a row must be the command's name, as it becomes part of the expected
      // line: "tripbook-unit journal: the journal could not be read (code -2)".
      EXPECT_EQ(run.err, "tripbook-unit " + c.args.front() + ": " + c.message + "\n");
    }
  }
};

TEST_P(LibraryAnswerTest, CommandReportsTheLibrarysResult) {
  const LibraryAnswerCase& c = GetParam();
  ue::UnitDescription d = ue::DescribeUnit(c.kind);
  ue::PathvaneIdentity identity;
  identity.version_hi = c.version_hi;
  identity.version_lo = c.version_lo;
  // The hardware byte is taken over from the default identification before that is rebuilt, so the
  // row changes the version but not the kind of hardware.
  identity.hardware = d.identification[2];
  d.identification = ue::PathvaneIdentification(identity);
  // The version is held twice, in the identification bytes and in these fields, and both must
  // agree with the row.
  d.version_hi = c.version_hi;
  d.version_lo = c.version_lo;
  // The optional tells "leave the flash as described" from "write 0": the row for the unknown
  // memory type does store a 0 byte.
  if (c.memory_type) d.flash[5] = *c.memory_type;
  Plug(d);
  auto receiver = std::make_shared<ue::GpsReceiver>();
  // The test keeps its own share of the receiver, so it can ask after the run what arrived there.
  unit_->Model().SetPassThroughPeer(receiver);

  std::vector<std::string> args = {"--json"};
  const std::vector<std::string> command = Arguments(c.args);
  args.insert(args.end(), command.begin(), command.end());
  ExpectAnswer(RunOnUnit(args));
  // Nothing went to the receiver: the link was handed over (D) only by the closing disconnect.
  EXPECT_TRUE(receiver->Heard().empty());
  const std::vector<ue::HeardCommand> heard = unit_->Heard();
  // Needed before heard.back() below, which requires at least one command.
  ASSERT_FALSE(heard.empty());
  const auto handed_over = std::count_if(heard.begin(), heard.end(),
                                         [](const ue::HeardCommand& h) { return h.letter == 'D'; });
  // No handover at all is accepted too; if there is one, it has to be the last command heard.
  EXPECT_LE(handed_over, 1);
  if (handed_over == 1) {
    EXPECT_EQ(heard.back().letter, 'D');
  }

  if (c.offline_too) {
    std::vector<std::string> offline = {"--json",
                                        "--pathvane-id",
                                        HexDigits(d.identification),
                                        "--flash",
                                        folder_.Write("unit.flash", unit_->Flash()),
                                        "--eeprom",
                                        folder_.Write("unit.eeprom", unit_->Eeprom())};
    offline.insert(offline.end(), command.begin(), command.end());
    ExpectAnswer(RunTripbookUnit(offline));
  }
}

const LibraryAnswerCase kLibraryAnswers[] = {
    // Firmware 2.4 gives no access to the EEPROM: the journal cannot be loaded (-2).
    {"JournalWithoutEepromAccess",
     ue::UnitKind::kPathvaneCurrent,
     2,
     4,
     std::nullopt,
     {"journal"},
     1,
     {{"ok", false}, {"result", -2}, {"trips", nlohmann::json::array()}, {"date7168bug", false}},
     "the journal could not be read (code -2)",
     true},
    // Firmware 2.8 cannot pass its link to the receiver; a Pathvane receiver has a fixed interval.
    {"GpsRateOfPathvaneWithoutPassThrough",
     ue::UnitKind::kPathvaneCurrent,
     2,
     8,
     std::nullopt,
     {"gps-rate"},
     0,
     {{"ok", true}, {"rate", 1000}},
     "",
     false},
    // An older model whose memory type is not known has a flash of 0 bytes.
    {"DumpOfUnknownMemory",
     ue::UnitKind::kPathvaneFtdi9600,
     1,
     2,
     0,
     {"dump", "-o", "@out"},
     0,
     {{"ok", true}, {"bytes", 0}},
     "",
     false},
};

INSTANTIATE_TEST_SUITE_P(Cli, LibraryAnswerTest, ::testing::ValuesIn(kLibraryAnswers),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// Plugs in a unit whose flash begins with a database image. image_ is declared below the
// constructor, but members are initialised before its body runs, so the bytes are ready to be
// copied. The tests keep using image_ as the reference for what the unit holds.
class DatabaseUnitTest : public UnitTest {
 protected:
  DatabaseUnitTest() {
    ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kSivrek32Mbit);
    std::copy(image_.bytes.begin(), image_.bytes.end(), d.flash.begin());
    Plug(d);
  }
  std::string OfflineType() const { return HexDigits(unit_->Model().Description().identification); }
  database_image::DatabaseImage image_;
};

// The offline run gets just the bytes of the image, not the whole flash, and must still print the
// same listing. The JSON form is then held against the text: one entry in lines for each line
// printed.
TEST_F(DatabaseUnitTest, FlashMapOfTheUnitEqualsTheListingOfItsImage) {
  const Finished online = RunOnUnit({"flash-map"});
  ASSERT_EQ(online.status, 0) << online.err;
  EXPECT_NE(online.out.find('\n'), std::string::npos);
  const Finished offline = RunTripbookUnit({"--sivrek-type", OfflineType(), "--flash",
                                            folder_.Write("db.bin", image_.bytes), "flash-map"});
  ASSERT_EQ(offline.status, 0) << offline.err;
  EXPECT_EQ(offline.out, online.out);

  const nlohmann::json map = JsonOnUnit({"flash-map"});
  EXPECT_EQ(map["ok"], true);
  EXPECT_EQ(map["records"], 11);
  ASSERT_EQ(map["areas"].size(), 11U);
  EXPECT_EQ(map["areas"][0]["type"], 5);
  EXPECT_EQ(map["areas"][0]["start"], database_image::kSpeed);
  EXPECT_EQ(map["areas"][10]["type"], 1);
  EXPECT_EQ(map["lines"].size(), static_cast<size_t>(LineCount(online.out)));
}

// The dump is as long as the flash, but the unread gap is filled with 0xFF. The expectation is
// therefore the image with the bytes from first_free up to the journal overwritten.
TEST_F(DatabaseUnitTest, DumpHoldsTheUsedFlashAndErasedBytesElsewhere) {
  const nlohmann::json result = JsonOnUnit({"dump", "-o", folder_.File("dump.bin")});
  EXPECT_EQ(result["bytes"], ue::FlashSize(ue::UnitKind::kSivrek32Mbit));
  const std::vector<uint8_t> dump = folder_.Read("dump.bin");
  ASSERT_EQ(dump.size(), ue::FlashSize(ue::UnitKind::kSivrek32Mbit));
  // The areas up to the first free byte and the journal are read; the gap between is not.
  const uint32_t first_free = JsonOnUnit({"flash-map"})["first_free"];
  // Keeps the range given to std::fill below in order; with first_free beyond the journal it would
  // run past its end.
  ASSERT_LT(first_free, database_image::kJournal);
  std::vector<uint8_t> expected = image_.bytes;
  std::fill(expected.begin() + first_free, expected.begin() + database_image::kJournal, 0xFF);
  // Compares as many bytes as the image has; what follows in the dump is covered by the size check
  // alone.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dump.begin()));
}

TEST_F(DatabaseUnitTest, CheckFlashWithTheConnectedUnit) {
  // The file holds the same image that the constructor put into the unit, so the check must find
  // no difference.
  const Finished good = RunOnUnit({"check-flash", folder_.Write("db.bin", image_.bytes)});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "OK\n");
}

}  // namespace
}  // namespace cli_test
