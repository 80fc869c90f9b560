// A unit described from its identification record gets the identity, options and geometry that
// Connect gives the same unit.
#include "device/protocol/offline_unit.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "device/link/norcom_search.h"
#include "device/pathvane_sivrek.h"
#include "platform/headless_ui.h"
#include "unit_emulator/emulated_unit.h"

namespace cli_test {
namespace {

namespace ue = tools::unit_emulator;

// What identification sets, as one comparable text.
std::string Identity(const TPathvaneSivrek& d, bool with_version) {
  // Each flag becomes one digit in a fixed order, followed by the names, sizes and version.
  // Comparing two texts covers all these fields at once, and a failure prints both, so the
  // differing field can be seen.
  std::string text;
  for (const bool flag :
       {d.IsSivrek, d.IsPathvane, d.IsTripbook, d.IsGPSTalkCapable, d.IsPayStation, d.IsCam,
        d.IsGPRS, d.IsWIFI, d.IsPic32, d.IsBLE, d.IsFirmwareUpdateable}) {
    text += flag ? '1' : '0';
  }
  text += " model " + std::to_string(d.IsModel) + " " + d.UnitNameString + " " +
          d.MemoryTypeString + " flash " + std::to_string(d.flashsize) + " = " +
          std::to_string(d.pages) + " x " + std::to_string(d.pagesize) + " eeprom " +
          std::to_string(d.eepromsize) + " cameras " + std::to_string(d.MaxCam) + " version " +
          std::to_string(d.VerHi) + "." + std::to_string(d.VerLo);
  // The Sivrek version text also takes the build kind from the EEPROM image.
  if (with_version) text += " " + d.UnitVersionString;
  return text;
}

struct OfflineUnitCase {
  const char* name;
  // Used twice: the emulated unit is built from it, and its identification record is what the
  // offline description starts from.
  ue::UnitDescription description;
  // Handed only to DescribePathvaneUnit. It is empty for the current Pathvane, and for Sivrek
  // units it is not used.
  std::optional<OlderPathvaneMemory> memory;
};

void PrintTo(const OfflineUnitCase& c, std::ostream* os) {
  *os << c.name;
}

class DescribedUnitTest : public ::testing::TestWithParam<OfflineUnitCase> {
 protected:
  // The user interface is installed for the whole test, so it is there both for Connect and for
  // the offline description.
  DescribedUnitTest() { platform::InstallUi(&ui_); }
  ~DescribedUnitTest() override {
    // Needed although the test clears the search itself: a failed ASSERT_TRUE leaves the test
    // early, and the global pointer would then still point to a local object that is gone.
    SetUsbSerialSearch(nullptr);
    platform::InstallUi(nullptr);
  }
  platform::HeadlessUi ui_{1};
};

TEST_P(DescribedUnitTest, MatchesTheConnectedUnit) {
  const OfflineUnitCase& c = GetParam();
  const bool sivrek = ue::IsSivrekKind(c.description.kind);
  // Declared outside the block so that the text outlives the emulated unit. The unit is gone when
  // the second half runs, so the offline description cannot draw on it.
  std::string connected;
  {
    ue::EmulatedUnit unit(c.description);
    // Finds just this unit's path, with the FTDI flag that goes with its kind. It has to live
    // until the search is cleared at the end of the block.
    FixedUsbSerialSearch search(unit.Path(), ue::IsFtdiKind(c.description.kind));
    SetUsbSerialSearch(&search);
    TPathvaneSivrek device;
    ASSERT_TRUE(device.Connect(true, true, true, true));
    // For Sivrek units the version text is left out on both sides, since it also depends on the
    // EEPROM, which the offline description is not given.
    connected = Identity(device, !sivrek);
    device.Disconnect();
    SetUsbSerialSearch(nullptr);
  }
  TPathvaneSivrek described;
  const std::vector<uint8_t>& record = c.description.identification;
  if (sivrek) {
    SIVREK_TYPE id{};
    // std::copy does not check the target, so the record must not be longer than SIVREK_TYPE.
    std::copy(record.begin(), record.end(), RecordBytes(id).begin());
    DescribeSivrekUnit(described, id);
  } else {
    // The span has a fixed length of sizeof(D18), which must equal the 18 given here, and the
    // record must hold at least that many bytes.
    DescribePathvaneUnit(described, std::span<const uint8_t, sizeof(D18)>(record.data(), 18),
                         c.memory);
  }
  EXPECT_EQ(Identity(described, !sivrek), connected);
  // Describing a unit fills in its identity but must not make it look connected.
  EXPECT_FALSE(described.IsConnected);
}

// The cases cover three Sivrek kinds with different options and three Pathvane kinds. Only the two
// FTDI ones name a memory chip, k24FC512 for the 9600 kind and k24FC256 for the 4800 kind, and it
// must match the memory that Connect reports for the emulated unit.
const OfflineUnitCase kUnits[] = {
    {"Sivrek32MbitGprs",
     ue::DescribeSivrek(ue::UnitKind::kSivrek32Mbit, {.tripbook = true, .gprs = true}, 1, 9),
     std::nullopt},
    {"Sivrek64Mbit", ue::DescribeSivrek(ue::UnitKind::kSivrek64Mbit, {.paystation = true}, 2, 1),
     std::nullopt},
    {"SivrekPic32WifiBle", ue::DescribeSivrek(ue::UnitKind::kSivrekPic32, {.wifi_ble = true}, 1, 9),
     std::nullopt},
    {"PathvaneCurrent", ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent), std::nullopt},
    {"PathvaneFtdi9600", ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi9600),
     OlderPathvaneMemory::k24FC512},
    {"PathvaneFtdi4800", ue::DescribeUnit(ue::UnitKind::kPathvaneFtdi4800),
     OlderPathvaneMemory::k24FC256},
};

INSTANTIATE_TEST_SUITE_P(Units, DescribedUnitTest, ::testing::ValuesIn(kUnits),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace cli_test
