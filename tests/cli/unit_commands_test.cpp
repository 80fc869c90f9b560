// tripbook-unit against emulated units: identification, EEPROM, flash reads and writes, the
// flash map and the flash check, each run as a process with --port.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database_image.h"
#include "unit_fixture.h"

namespace cli_test {
namespace {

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

const KindCase kKinds[] = {
    {"Sivrek32Mbit", ue::UnitKind::kSivrek32Mbit, "Sivrek", "32Mbit", 4},
    {"SivrekPic32", ue::UnitKind::kSivrekPic32, "Sivrek", "128Mbit", 4},
    {"PathvaneCurrent", ue::UnitKind::kPathvaneCurrent, "Pathvane", "AT45DB041", 3},
    {"PathvaneFtdi9600", ue::UnitKind::kPathvaneFtdi9600, "Pathvane", "24FC512", 2},
};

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
  d.stale_flags = 0x08;
  Plug(d);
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
  ASSERT_TRUE(online.contains(c.field)) << online.dump();
  EXPECT_EQ(folder_.Read("unit.eeprom"), unit_->Eeprom());

  const std::string id = HexDigits(unit_->Model().Description().identification);
  const Finished offline =
      RunTripbookUnit({"--json", c.unit_option, id, "--eeprom", saved, "eeprom"});
  ASSERT_EQ(offline.status, 0) << offline.err;
  EXPECT_EQ(Parse(offline.out), online);
}

const EepromCase kEepromCases[] = {
    {"Sivrek", ue::UnitKind::kSivrek32Mbit, "--sivrek-type", "TripbookCount"},
    {"SivrekPic32", ue::UnitKind::kSivrekPic32, "--sivrek-type", "gps_baud"},
    {"Pathvane", ue::UnitKind::kPathvaneCurrent, "--pathvane-id", "NumLog"},
};

INSTANTIATE_TEST_SUITE_P(Cli, EepromTest, ::testing::ValuesIn(kEepromCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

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

TEST_F(DatabaseUnitTest, DumpHoldsTheUsedFlashAndErasedBytesElsewhere) {
  const nlohmann::json result = JsonOnUnit({"dump", "-o", folder_.File("dump.bin")});
  EXPECT_EQ(result["bytes"], ue::FlashSize(ue::UnitKind::kSivrek32Mbit));
  const std::vector<uint8_t> dump = folder_.Read("dump.bin");
  ASSERT_EQ(dump.size(), ue::FlashSize(ue::UnitKind::kSivrek32Mbit));
  // The areas up to the first free byte and the journal are read; the gap between is not.
  const uint32_t first_free = JsonOnUnit({"flash-map"})["first_free"];
  ASSERT_LT(first_free, database_image::kJournal);
  std::vector<uint8_t> expected = image_.bytes;
  std::fill(expected.begin() + first_free, expected.begin() + database_image::kJournal, 0xFF);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dump.begin()));
}

TEST_F(DatabaseUnitTest, CheckFlashWithTheConnectedUnit) {
  const Finished good = RunOnUnit({"check-flash", folder_.Write("db.bin", image_.bytes)});
  EXPECT_EQ(good.status, 0) << good.err;
  EXPECT_EQ(good.out, "OK\n");
}

}  // namespace
}  // namespace cli_test
