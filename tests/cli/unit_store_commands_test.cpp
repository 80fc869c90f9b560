// The unit's store from tripbook-unit against emulated units: the verified backup before every
// write, restore, the history, and the refusals that leave the unit as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "unit_fixture.h"
#include "unit_store_files.h"

namespace cli_test {
namespace {

namespace fs = std::filesystem;

// A flash content where every page differs from the next.
std::vector<uint8_t> Patterned(std::size_t size) {
  // The factor 7 moves the value by 4224 * 7 modulo 256 = 128 from one page of 4224 bytes to the
  // next, and i / 251 adds 16 or 17, so a byte and the one a page later differ by 144 or 145. A
  // backup or restore that took the neighbouring page would therefore fail the comparisons.
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

class UnitStoreTest : public UnitTest {
 protected:
  // Describes a Sivrek unit with firmware 1.9, the version the history and the refusals are
  // checked against, and swaps its flash for the pattern at unchanged size. Other kinds keep the
  // contents DescribeUnit gives them. The reference stays valid until the next Plug, which
  // replaces the emulator.
  ue::EmulatedUnit& PlugJournalUnit(ue::UnitKind kind) {
    ue::UnitDescription d = ue::IsSivrekKind(kind)
                                ? ue::DescribeSivrek(kind, {.tripbook = true}, 1, 9)
                                : ue::DescribeUnit(kind);
    if (ue::IsSivrekKind(kind)) d.flash = Patterned(d.flash.size());
    return Plug(d);
  }
  std::string UnitFolder() const { return StoreUnitFolder(Store()); }
  // Needs a unit folder in the store: before a run has made one, UnitFolder() is empty and the
  // path would start at /backups.
  std::string BackupFolder(const std::string& id) const { return UnitFolder() + "/backups/" + id; }
  std::vector<std::string> BackupIds() const { return StoreBackupIds(Store()); }
  std::vector<nlohmann::json> HistoryLines() const { return StoreHistory(Store()); }
  nlohmann::json ExpectBackupOf(const std::string& id, const std::vector<uint8_t>& flash,
                                const std::vector<uint8_t>& eeprom) const {
    return ExpectBackupHolds(Store(), id, flash, eeprom);
  }
};

TEST_F(UnitStoreTest, WriteFlashKeepsTheWrittenPagesAndRestoreBringsThemBack) {
  ue::EmulatedUnit& unit = PlugJournalUnit(ue::UnitKind::kSivrek32Mbit);
  const std::vector<uint8_t> flash = unit.Flash();
  const std::vector<uint8_t> eeprom = unit.Eeprom();
  const std::string file = folder_.Write("new.bin", std::vector<uint8_t>(5000, 0x5A));

  const nlohmann::json written = JsonOnUnit({"write-flash", "0x100000", file});
  ASSERT_TRUE(written["backup"].is_string()) << written.dump();
  const std::string id = written["backup"];
  const nlohmann::json manifest = ExpectBackupOf(id, flash, eeprom);
  ASSERT_EQ(manifest["files"].size(), 1U);
  // The pages of 4224 bytes that hold 0x100000 ... 0x101387.
  EXPECT_EQ(manifest["files"][0]["address"], 248 * 4224);
  // The write starts 1024 bytes into page 248 (0x100000 = 248 * 4224 + 1024) and reaches 1024 +
  // 5000 = 6024 bytes from the start of that page, more than one page and less than two, so 8448
  // bytes are kept.
  EXPECT_EQ(manifest["files"][0]["size"], 2 * 4224);
  EXPECT_EQ(manifest["operation"], "write-flash");
  EXPECT_EQ(manifest["unit"], "sivrek-00000000000F4241");
  // Without a visible change here, the comparison after the restore would pass even if the restore
  // did nothing.
  EXPECT_NE(unit.Flash(), flash);

  const Finished restored = RunOnUnit({"restore", id});
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_NE(restored.out.find("restored backup " + id + ", verified"), std::string::npos);
  EXPECT_EQ(unit.Flash(), flash);
  EXPECT_EQ(unit.Eeprom(), eeprom);

  const std::vector<nlohmann::json> history = HistoryLines();
  ASSERT_EQ(history.size(), 2U);
  EXPECT_EQ(history[0]["operation"], "write-flash");
  EXPECT_EQ(history[0]["program"], "tripbook-unit " TBF_VERSION_TEXT);
  EXPECT_EQ(history[0]["result"], "written");
  EXPECT_EQ(history[0]["backup"], id);
  EXPECT_EQ(history[0]["Error"], 0);
  EXPECT_EQ(history[0]["before"]["firmware"], "1.9");
  // The two counts differ in kind: before gives the size of the backup in whole pages, 8448, and
  // after the length of the file written, 5000.
  EXPECT_EQ(history[0]["before"]["bytes"], 2 * 4224);
  EXPECT_EQ(history[0]["after"]["bytes"], 5000);
  EXPECT_EQ(history[1]["operation"], "restore");
  EXPECT_EQ(history[1]["detail"], id);
  // A restore is a write too: it takes a backup of its own first, under a new id, while detail
  // names the backup it brought back.
  EXPECT_TRUE(history[1]["backup"].is_string());
  EXPECT_NE(history[1]["backup"], id);
}

class JournalDeleteStoreTest : public UnitStoreTest,
                               public ::testing::WithParamInterface<ue::UnitKind> {};

TEST_P(JournalDeleteStoreTest, KeepsTheEepromAndRestoreBringsItBack) {
  ue::EmulatedUnit& unit = PlugJournalUnit(GetParam());
  const std::vector<uint8_t> eeprom = unit.Eeprom();
  const nlohmann::json deleted = JsonOnUnit({"journal-delete"});
  ASSERT_TRUE(deleted["backup"].is_string()) << deleted.dump();
  const std::string id = deleted["backup"];
  // The manifest lists the EEPROM alone, so the flash handed over, read after the deletion, is not
  // compared; the EEPROM must be the copy from before it.
  const nlohmann::json manifest = ExpectBackupOf(id, unit.Flash(), eeprom);
  ASSERT_EQ(manifest["files"].size(), 1U);
  EXPECT_EQ(manifest["files"][0]["holds"], "eeprom");

  const nlohmann::json listed = JsonOnUnit({"backups"});
  ASSERT_EQ(listed.size(), 1U);
  EXPECT_EQ(listed[0]["id"], id);
  EXPECT_EQ(listed[0]["operation"], "journal-delete");
  EXPECT_EQ(listed[0]["contents"], nlohmann::json::array({"eeprom"}));
  EXPECT_EQ(listed[0]["size"], eeprom.size());

  const Finished restored = RunOnUnit({"restore", id});
  ASSERT_EQ(restored.status, 0) << restored.err;
  EXPECT_EQ(unit.Eeprom(), eeprom);
}

INSTANTIATE_TEST_SUITE_P(Cli, JournalDeleteStoreTest,
                         ::testing::Values(ue::UnitKind::kSivrek32Mbit, ue::UnitKind::kSivrekPic32,
                                           ue::UnitKind::kPathvaneCurrent),
                         [](const auto& param_info) {
                           // A test's name may hold only letters, digits and underscores, so the
                           // dashes of the kind's name are taken out. Two kinds must still differ
                           // afterwards, since gtest refuses duplicate names.
                           std::string name = ue::KindName(param_info.param);
                           std::erase(name, '-');
                           return name;
                         });

TEST_F(UnitStoreTest, NoBackupWritesAndSaysSoInTheHistory) {
  PlugJournalUnit(ue::UnitKind::kSivrek32Mbit);
  // Like --json, which JsonOnUnit puts ahead of it, the option stands before the command.
  const nlohmann::json deleted = JsonOnUnit({"--no-backup", "journal-delete"});
  EXPECT_TRUE(deleted["backup"].is_null());
  EXPECT_TRUE(BackupIds().empty());
  const std::vector<nlohmann::json> history = HistoryLines();
  ASSERT_EQ(history.size(), 1U);
  EXPECT_TRUE(history[0]["backup"].is_null());
  EXPECT_EQ(history[0]["backup_declined"], true);
  EXPECT_EQ(history[0]["result"], "written");
}

TEST_F(UnitStoreTest, KeepsTheLastThreeAndThoseBeforeAFirmwareChange) {
  PlugJournalUnit(ue::UnitKind::kSivrek32Mbit);
  std::vector<std::string> made;
  for (int i = 0; i < 2; ++i) made.push_back(JsonOnUnit({"journal-delete"})["backup"]);
  // The first one as a firmware installation leaves it.
  const std::string first = BackupFolder(made[0]) + "/manifest.json";
  nlohmann::json manifest = JsonFile(first);
  manifest["kept"] = true;
  std::ofstream(first) << manifest.dump();
  // Six backups in all: with three kept, made[1] and made[2] go, and made[0] would go too but for
  // its kept mark. The comparison also relies on ids that sort in the order they were made, as
  // StoreBackupIds sorts by name.
  for (int i = 0; i < 4; ++i) made.push_back(JsonOnUnit({"journal-delete"})["backup"]);
  EXPECT_EQ(BackupIds(), (std::vector<std::string>{made[0], made[3], made[4], made[5]}));
}

TEST_F(UnitStoreTest, HistorySkipsADamagedLineWithANotice) {
  PlugJournalUnit(ue::UnitKind::kSivrek32Mbit);
  JsonOnUnit({"journal-delete"});
  std::ofstream(UnitFolder() + "/history.jsonl", std::ios::app) << "{\"time\": \"2027-01\n";
  JsonOnUnit({"journal-delete"});
  const Finished run = RunOnUnit({"--json", "history"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "tripbook-unit history: line 2 of the history is damaged; skipped\n");
  const nlohmann::json list = Parse(run.out);
  ASSERT_EQ(list.size(), 2U);
  EXPECT_EQ(list[0]["operation"], "journal-delete");
  EXPECT_EQ(list[1]["operation"], "journal-delete");
}

// A restore that is refused: the store is changed after a backup was taken, and the unit is
// changed after it (so that a restore would show).
struct RefusalCase {
  const char* name;
  // Gets the folder of the backup just made. It is a plain function pointer, so the lambdas below
  // cannot capture anything.
  void (*spoil)(const std::string& backup_folder);
  std::string message;  // in the line on standard error
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class RestoreRefusalTest : public UnitStoreTest,
                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RestoreRefusalTest, WritesNothing) {
  ue::EmulatedUnit& unit = PlugJournalUnit(ue::UnitKind::kSivrek32Mbit);
  const std::string file = folder_.Write("new.bin", std::vector<uint8_t>(100, 0x5A));
  const std::string id = JsonOnUnit({"write-flash", "0", file})["backup"];
  GetParam().spoil(BackupFolder(id));
  // Copied after the write, so the flash holds the 100 bytes of 0x5A; a restore that went through
  // would put the pattern back and fail the comparison below.
  const std::vector<uint8_t> flash = unit.Flash();
  const std::vector<uint8_t> eeprom = unit.Eeprom();
  const Finished run = RunOnUnit({"restore", id});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
  EXPECT_EQ(LineCount(run.err), 1) << run.err;
  EXPECT_EQ(unit.Flash(), flash);
  EXPECT_EQ(unit.Eeprom(), eeprom);
}

// JsonFile has read the whole manifest and closed it before the output stream opens, which empties
// the file. The value goes in as a JSON string, so a field of another type, such as
// firmware_bound, has to be set by hand.
void ChangeManifest(const std::string& folder, const char* field, const char* value) {
  nlohmann::json manifest = JsonFile(folder + "/manifest.json");
  manifest[field] = value;
  std::ofstream(folder + "/manifest.json") << manifest.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Cli, RestoreRefusalTest,
    ::testing::Values(
        RefusalCase{"OtherUnit",
                    [](const std::string& folder) {
                      ChangeManifest(folder, "unit", "sivrek-0000000000000007");
                    },
                    "belongs to unit sivrek-0000000000000007, not to this one; nothing was "
                    "written"},
        RefusalCase{"ChangedByte",
                    [](const std::string& folder) {
                      // Opening for both reading and writing keeps the contents, where writing
                      // alone would empty the file. One byte changes in place: the pattern has 100
                      // * 7 modulo 256 = 188 at offset 100, not 1, so the size still fits and only
                      // the hash can tell.
                      std::fstream f(folder + "/flash-000000.bin",
                                     std::ios::in | std::ios::out | std::ios::binary);
                      f.seekp(100);
                      f.put('\x01');
                    },
                    "flash-000000.bin does not match its SHA-256; nothing was written"},
        RefusalCase{"MissingFile",
                    [](const std::string& folder) { fs::remove(folder + "/flash-000000.bin"); },
                    "flash-000000.bin is missing; nothing was written"},
        RefusalCase{"MissingManifest",
                    [](const std::string& folder) { fs::remove(folder + "/manifest.json"); },
                    "its manifest.json is missing; nothing was written"},
        RefusalCase{"OtherFirmware",
                    [](const std::string& folder) {
                      ChangeManifest(folder, "firmware", "1.8");
                      nlohmann::json manifest = JsonFile(folder + "/manifest.json");
                      manifest["firmware_bound"] = true;
                      std::ofstream(folder + "/manifest.json") << manifest.dump();
                    },
                    "was taken with firmware 1.8 and the unit now has 1.9"},
        RefusalCase{"NoSuchBackup", [](const std::string& folder) { fs::remove_all(folder); },
                    "there is no backup"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// A write whose backup cannot be made: refused with one line, nothing written.
TEST_F(UnitStoreTest, UnwritableStoreRefusesTheWrite) {
  ue::EmulatedUnit& unit = PlugJournalUnit(ue::UnitKind::kSivrek32Mbit);
  const std::vector<uint8_t> eeprom = unit.Eeprom();
  // A file where the store's folder would be: no rights can make it writable.
  std::ofstream(Store()) << "in the way";
  const Finished run = RunOnUnit({"journal-delete"});
  EXPECT_EQ(run.status, 1);
  // rfind with position 0 looks only at the start, so a result of 0 means that the line begins
  // with the text.
  EXPECT_EQ(run.err.rfind("tripbook-unit journal-delete: no backup: cannot write " + Store(), 0),
            0U)
      << run.err;
  EXPECT_NE(run.err.find("nothing was written to the unit"), std::string::npos);
  EXPECT_NE(run.err.find("--data-dir"), std::string::npos);
  EXPECT_EQ(LineCount(run.err), 1) << run.err;
  EXPECT_EQ(unit.Eeprom(), eeprom);
}

TEST_F(UnitStoreTest, FullDiskDuringTheBackupRefusesTheWrite) {
  const std::string prlimit = FindProgram("prlimit");
  if (prlimit.empty()) GTEST_SKIP() << "prlimit is not installed";
  ue::EmulatedUnit& unit = PlugJournalUnit(ue::UnitKind::kSivrek32Mbit);
  const std::vector<uint8_t> flash = unit.Flash();
  const std::string file = folder_.Write("new.bin", std::vector<uint8_t>(20000, 0x5A));
  // Room for unit.json, not for the 6 pages of flash.
  std::vector<std::string> args = {"--fsize=4096", TRIPBOOK_UNIT};
  // prlimit starts the program under the limit, so the command line RunOnUnit would use follows
  // the program's path. Neither the test nor the emulated unit in it is limited.
  for (const std::string& a : UnitArguments({"write-flash", "0", file})) args.push_back(a);
  const Finished run = RunProgram(prlimit, args);
  // One page of 4224 bytes is already over the limit of 4096. Passing the limit also raises
  // SIGXFSZ, which ends a process by default, so status 1 with a message shows that the program
  // lives through it.
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no backup: the disk is full at "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing was written to the unit (free some space"), std::string::npos);
  EXPECT_EQ(LineCount(run.err), 1) << run.err;
  EXPECT_EQ(unit.Flash(), flash);
  EXPECT_TRUE(BackupIds().empty());
  // The refusal is in the history, which still fits.
  const std::vector<nlohmann::json> history = HistoryLines();
  ASSERT_EQ(history.size(), 1U);
  EXPECT_EQ(history[0]["result"], "refused");
  EXPECT_EQ(history[0]["operation"], "write-flash");
  EXPECT_EQ(history[0]["refusal"].get<std::string>().rfind("no backup: the disk is full at ", 0),
            0U);
}

TEST_F(UnitStoreTest, UnitPulledDuringTheBackupRefusesTheWrite) {
  ue::EmulatedUnit& unit = PlugJournalUnit(ue::UnitKind::kSivrek32Mbit);
  const std::vector<uint8_t> flash = unit.Flash();
  const std::string file = folder_.Write("new.bin", std::vector<uint8_t>(20000, 0x5A));
  // Armed before the run, on the command letter 'e', so that the unit goes away while the backup
  // is being read.
  unit.Inject(ue::Fault::Unplug(100).On('e').After(1));
  const Finished run = RunOnUnit({"write-flash", "0", file});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("no backup: reading the unit failed"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("check that the unit is plugged in"), std::string::npos);
  EXPECT_EQ(LineCount(run.err), 1) << run.err;
  EXPECT_EQ(unit.Flash(), flash);
  EXPECT_TRUE(BackupIds().empty());
  EXPECT_FALSE(unit.Heard().empty());
  // Comparing the flash would miss a command that left the bytes as they were, so no 'd' may have
  // been heard at all. The check before it keeps the loop from passing on an empty list.
  for (const ue::HeardCommand& command : unit.Heard()) EXPECT_NE(command.letter, 'd');
}

}  // namespace
}  // namespace cli_test
