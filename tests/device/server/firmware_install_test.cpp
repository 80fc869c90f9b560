// InstallFirmware against the emulated units: backups, the image written,
// restarts, the flash written back, EEPROM adjustments, and what is refused
// before the unit is touched.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "database_image.h"
#include "firmware_fixture.h"

namespace firmware_test {
namespace {

using namespace std::chrono_literals;

// Bytes of the commands with `letter` heard before the first command with `until`.
uint32_t BytesBefore(const std::vector<ue::HeardCommand>& heard, char letter, char until,
                     std::size_t from = 0) {
  uint32_t total = 0;
  for (std::size_t i = from; i < heard.size() && heard[i].letter != until; ++i) {
    if (heard[i].letter == letter) total += heard[i].length;
  }
  return total;
}

std::size_t IndexOf(const std::vector<ue::HeardCommand>& heard, char letter, std::size_t from = 0) {
  for (std::size_t i = from; i < heard.size(); ++i) {
    if (heard[i].letter == letter) return i;
  }
  return heard.size();
}

class FirmwareInstallTest : public FirmwareTest {
 protected:
  // Memo lines in the order they must appear (others may come between).
  void ExpectMemoInOrder(const std::vector<std::string>& lines) {
    std::size_t at = 0;
    for (const std::string& line : memo_.lines) {
      if (at < lines.size() && line == lines[at]) ++at;
    }
    EXPECT_EQ(at, lines.size()) << "missing from the memo: "
                                << lines[std::min(at, lines.size() - 1)];
  }
};

// The list offers no such image; one spoilt after the list took it is refused all the same.
TEST_F(FirmwareInstallTest, SivrekImageWithWrongXorIsRefusedBeforeTheUnitIsTouched) {
  Connect(SivrekUnit(1));
  Offer({"bad.bin"});
  Serve("sivrek/bad.bin", SivrekFirmware(kLargeProgram, "bad"));
  ASSERT_TRUE(device_->DownloadFirmwareList());
  device_->FirmwareList[0].buffer[kLargeProgram - 1] ^= 0x5A;
  const std::size_t heard = Heard();
  memo_.lines.clear();
  EXPECT_FALSE(device_->InstallFirmware(0));
  EXPECT_EQ(Heard(), heard);
  EXPECT_TRUE(memo_.lines.empty());
  EXPECT_EQ(device_->ErrorString, "Programvaran bad.bin är skadad: kontrollsumman stämmer inte.");
}

TEST_F(FirmwareInstallTest, EntriesOutsideTheListAreRefused) {
  Connect(SivrekUnit(1));
  const std::size_t heard = Heard();
  EXPECT_FALSE(device_->InstallFirmware(0));
  EXPECT_FALSE(device_->InstallFirmware(-1));
  EXPECT_EQ(Heard(), heard);
}

TEST_F(FirmwareInstallTest, SivrekInstallationRestartsTwiceAndRestoresTheFlash) {
  ue::UnitDescription d = SivrekUnit(0);
  d.restart_absence = 300ms;
  const database_image::DatabaseImage original;
  std::copy(original.bytes.begin(), original.bytes.end(), d.flash.begin());
  d.eeprom[84] = 'b';
  d.eeprom[85] = 4;
  ue::SealSivrekEeprom(d.eeprom);
  ue::EmulatedUnit& unit = Connect(d);
  Offer({"fw.bin"});
  const auto file = SivrekFirmware(kSmallProgram, "Sivrek 2.1");
  Serve("sivrek/fw.bin", file);
  ASSERT_TRUE(device_->DownloadFirmwareList());
  device_->pagesize = 256;  // backups are whole pages of the unit's size
  const std::size_t from = Heard();

  ASSERT_TRUE(device_->InstallFirmware(0)) << device_->ErrorString;
  EXPECT_TRUE(device_->GoodFlashMap);
  EXPECT_TRUE(device_->IsConnected);
  const std::vector<ue::HeardCommand> heard = unit.Heard();
  // The backup: 65536 / 256 + 1 pages, read from address 0.
  EXPECT_EQ(BytesBefore(heard, 'e', 'd', from), 65792u);
  // The image: 65536 bytes written before the first restart.
  const std::size_t first_write = IndexOf(heard, 'd', from);
  EXPECT_EQ(BytesBefore(heard, 'd', 'h', first_write), 65536u);
  EXPECT_EQ(unit.Model().Restarts(), 2u);
  // The flash the image covered holds its old contents again.
  const std::vector<uint8_t> flash = unit.Flash();
  EXPECT_TRUE(std::equal(original.bytes.begin(), original.bytes.end(), flash.begin()));
  // The build marks of the old firmware are gone.
  EXPECT_EQ(unit.Eeprom()[84], 0);
  EXPECT_EQ(unit.Eeprom()[85], 0);
  ExpectMemoInOrder({"Säkerhetskopierar flash...", "Överför firmware...",
                     "Omstart med omprogrammering, vänta...", "Begär omstart...", "Frånkopplad",
                     "Inkopplad", "Ansluter...", "Återställer flashminnet...", "Omstart, vänta...",
                     "Frånkopplad", "Inkopplad"});
}

// A host that cancels while the image is written: the backup still goes back (ProgramFlash
// alone would stop at once), the unit is not restarted and the caller still sees Cancelled.
struct CancelCase {
  const char* name;
  bool pathvane;
};

void PrintTo(const CancelCase& c, std::ostream* os) {
  *os << c.name;
}

class CancelledTransferTest : public FirmwareInstallTest,
                              public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledTransferTest, TheBackupIsWrittenBackAndNothingRestarts) {
  ue::UnitDescription d =
      GetParam().pathvane ? ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent) : SivrekUnit(0);
  d.restart_absence = 300ms;
  for (std::size_t i = 0; i < 70000; ++i) d.flash[i] = static_cast<uint8_t>(i % 241);
  const std::vector<uint8_t> original(d.flash.begin(), d.flash.begin() + 70000);
  ue::EmulatedUnit& unit = Connect(d);
  if (GetParam().pathvane) {
    Serve("quillon/fw.txt", "3,1,65,0,general.hex\n");
    Serve("quillon/general.hex", PathvaneFirmware(0x41));
  } else {
    Offer({"fw.bin"});
    Serve("sivrek/fw.bin", SivrekFirmware(kSmallProgram, "Sivrek 2.1"));
  }
  ASSERT_TRUE(device_->DownloadFirmwareList());
  const char write = GetParam().pathvane ? 'G' : 'd';
  std::atomic<bool>* cancelled = &device_->Cancelled;
  unit.Model().SetHeardHandler([cancelled, write, n = 0](const ue::HeardCommand& c) mutable {
    if (c.letter == write && ++n == 3) *cancelled = true;
  });
  EXPECT_FALSE(device_->InstallFirmware(0));
  unit.Model().SetHeardHandler(nullptr);
  EXPECT_TRUE(device_->Cancelled);
  EXPECT_TRUE(device_->IsConnected);
  EXPECT_EQ(unit.Model().Restarts(), 0u);
  EXPECT_EQ(unit.Model().FlashRange(0, 70000), original);
}

INSTANTIATE_TEST_SUITE_P(Units, CancelledTransferTest,
                         ::testing::Values(CancelCase{"Sivrek", false},
                                           CancelCase{"Pathvane", true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(FirmwareInstallTest, SivrekFlashWithoutValidIndexIsNotWrittenBack) {
  ue::UnitDescription d = SivrekUnit(0);
  d.restart_absence = 200ms;
  std::fill(d.flash.begin(), d.flash.begin() + 70000, 0x00);  // index with no entries
  ue::EmulatedUnit& unit = Connect(d);
  Offer({"fw.bin"});
  const auto file = SivrekFirmware(kSmallProgram, "Sivrek 2.1");
  Serve("sivrek/fw.bin", file);
  ASSERT_TRUE(device_->DownloadFirmwareList());
  ASSERT_TRUE(device_->InstallFirmware(0)) << device_->ErrorString;
  EXPECT_FALSE(device_->GoodFlashMap);
  bool rejected = false;
  for (const std::string& line : memo_.lines) {
    rejected |= line.rfind("Flashkartan underkänd, flashminnet återställs INTE: ", 0) == 0;
  }
  EXPECT_TRUE(rejected);
  EXPECT_FALSE(MemoHas("Återställer flashminnet..."));
  // The image stays where it was written.
  const std::vector<uint8_t> flash = unit.Flash();
  EXPECT_TRUE(std::equal(file.begin(), file.begin() + kSmallProgram, flash.begin()));
}

TEST_F(FirmwareInstallTest, PathvaneInstallationMarksRestartsAndRestores) {
  ue::UnitDescription d = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
  for (std::size_t i = 0; i < 30000; ++i) d.flash[i] = static_cast<uint8_t>(i % 249);
  const std::vector<uint8_t> original(d.flash.begin(), d.flash.begin() + 30000);
  ue::EmulatedUnit& unit = Connect(d);
  ASSERT_TRUE(device_->IsTripbook);  // hardware 0x41: a journal unit
  Serve("quillon/fw.txt", "3,1,65,0,general.hex\n");
  Serve("quillon/general.hex", PathvaneFirmware(0x41));
  ASSERT_TRUE(device_->DownloadFirmwareList());
  const std::size_t from = Heard();

  // The unit restarts on D when the marker is set, and comes back as a unit
  // without a journal.
  std::atomic<bool> stop{false};
  std::vector<uint8_t> marker;
  std::thread watcher([&] {
    while (!stop) {
      const auto heard = unit.Heard();
      if (IndexOf(heard, 'D', from) < heard.size()) {
        const auto flash = unit.Flash();
        marker.assign(flash.begin(), flash.begin() + 2);
        ue::PathvaneIdentity identity;
        identity.hardware = 0x01;
        unit.Model().SetIdentification(ue::PathvaneIdentification(identity));
        unit.UnplugFor(1500ms);  // longer than the pause after D
        return;
      }
      std::this_thread::sleep_for(2ms);
    }
  });
  const bool installed = device_->InstallFirmware(0);
  stop = true;
  watcher.join();
  ASSERT_TRUE(installed) << device_->ErrorString;

  EXPECT_EQ(marker, (std::vector<uint8_t>{0x55, 0xFF}));
  const std::vector<ue::HeardCommand> heard = unit.Heard();
  // The image and its backup: 24274 / 264 + 1 pages.
  uint32_t first_write = 0;
  for (std::size_t i = from; i < heard.size(); ++i) {
    if (heard[i].letter == 'G' && heard[i].length == 2) break;
    if (heard[i].letter == 'G') first_write += heard[i].length;
  }
  EXPECT_EQ(first_write, 24288u);
  const std::vector<uint8_t> flash = unit.Flash();
  EXPECT_TRUE(std::equal(original.begin(), original.end(), flash.begin()));
  EXPECT_FALSE(device_->IsTripbook);
  // The memory plan of a unit without a journal.
  const std::vector<uint8_t> eeprom = unit.Eeprom();
  EXPECT_EQ(eeprom[16] | (eeprom[17] << 8), 54065);  // MaxPos
  EXPECT_EQ(eeprom[18] | (eeprom[19] << 8), 33792);  // StartLog
  EXPECT_EQ(eeprom[20] | (eeprom[21] << 8), 0);      // NumLog
  EXPECT_EQ(eeprom[22] | (eeprom[23] << 8), 0);      // MaxLog
  ExpectMemoInOrder({"Säkerhetskopierar flash...", "Överför firmware...",
                     "Förbereder för omstart...", "Väntar...", "Begär omstart...", "Frånkopplad",
                     "Inkopplad", "Ansluter...", "Lyckad omstart...", "Återställer flashminne..."});
}

}  // namespace
}  // namespace firmware_test
