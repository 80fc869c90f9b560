// The index and the used flash read from an emulated unit over a pseudo-terminal.
#include <algorithm>
#include <memory>
#include <vector>

#include "device/link/norcom.h"
#include "flash_map_fixture.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/fault.h"

namespace {

namespace ue = tools::unit_emulator;

// Reads the index and the used flash from an emulated unit through its serial path. Start puts an
// image in the unit's flash, opens the port and sets the device fields that describe the attached
// unit. Tests then call the load methods and compare the result with the flash, or with the reads
// the unit heard. A Sivrek unit with a valid index is read area by area; one with an invalid
// index, or a Pathvane unit, is read whole.
class UnitFlashTest : public FlashMapTest {
 protected:
  void Start(ue::UnitKind kind, const std::vector<uint8_t>& image) {
    ue::UnitDescription description = ue::DescribeUnit(kind);
    // The image may be shorter than the flash and replaces just its first bytes; a longer one
    // would run past the end.
    std::copy(image.begin(), image.end(), description.flash.begin());
    // The size must be taken before the description is moved into the unit.
    flash_size_ = static_cast<uint32_t>(description.flash.size());
    unit_ = std::make_unique<ue::EmulatedUnit>(std::move(description));
    ASSERT_TRUE(Norcom()->DirectOpen(unit_->Path(), 115200));
    device_->IsConnected = true;
    device_->IsSivrek = ue::IsSivrekKind(kind);
    device_->IsPathvane = !ue::IsSivrekKind(kind);
    device_->flashsize = flash_size_;
    device_->pagesize = kind == ue::UnitKind::kPathvaneCurrent ? 264 : 4224;
  }
  // This body runs before unit_ and the base fixture are destroyed, so the port is closed while
  // the emulated unit still exists.
  ~UnitFlashTest() override {
    if (Norcom()->PortOpen) Norcom()->ClosePort();
  }

  // The 'e' reads the unit heard, as (address, length).
  std::vector<std::pair<uint32_t, uint32_t>> Reads() const {
    std::vector<std::pair<uint32_t, uint32_t>> reads;
    for (const ue::HeardCommand& c : unit_->Heard()) {
      if (c.letter == 'e') reads.emplace_back(c.address, c.length);
    }
    return reads;
  }

  std::unique_ptr<ue::EmulatedUnit> unit_;
  uint32_t flash_size_ = 0;
};

// Cameras and ISA points low in the flash, a journal at 0x300000.
SivrekImage UsedImage() {
  // The image ends at 0x6000, so the journal appears in the index but has no contents here. A test
  // that needs them writes them to the unit itself.
  SivrekImage image(0x6000);
  image.Area(FlashAreaType::Cam, 0x200, 0x2FFF, 100)
      .Area(FlashAreaType::ISA, 0x3000, 0x4FFF, 10)
      .Area(FlashAreaType::Log, 0x300000, 0x30FFFF, 5);
  image.Pattern(0x200, 0x6000 - 0x200, 9);
  return image;
}

TEST_F(UnitFlashTest, IndexIsReadFromAddressZero) {
  Start(ue::UnitKind::kSivrek32Mbit, UsedImage().bytes);
  // A first argument of 0 reads the index from the unit, so the span is empty; the tests on images
  // pass 1.
  ASSERT_TRUE(device_->LoadSivrekFlashMap(0, {}, true)) << device_->ErrorString;
  EXPECT_EQ(device_->SivrekFlashRecord.ISA.Start, 0x3000u);
  EXPECT_EQ(device_->SivrekFlashRecord.Log.Records, 5u);
  EXPECT_EQ(device_->SivrekFlashFirstFree, 0x5000u);
  // One read fetches the whole index, 2 + 16 * 10 bytes, though three entries are in use.
  EXPECT_EQ(Reads(), (std::vector<std::pair<uint32_t, uint32_t>>{{0, 162}}));
  ASSERT_FALSE(memo_.lines.empty());
  EXPECT_EQ(memo_.lines[0],
            "Antal byte ledigt minne i flash: " + std::to_string(0x2FFFFF - 0x5000));
}

TEST_F(UnitFlashTest, AFailedIndexReadKeepsTheTransferMessage) {
  Start(ue::UnitKind::kSivrek32Mbit, UsedImage().bytes);
  // The unit does not answer 'e' reads, so the load fails in the transfer. The code must not be
  // -8, which is what a bad index gives.
  unit_->Inject(ue::Fault::Silent().On('e'));
  device_->SetTimeouts(0, 0, 300, 2, 1000);
  EXPECT_FALSE(device_->LoadSivrekFlashMap(0, {}));
  EXPECT_NE(device_->Error, -8);
  EXPECT_NE(device_->Error, 0);
}

TEST_F(UnitFlashTest, UsedFlashIsTheAreasBelowTheFirstFreeAddressAndTheJournal) {
  const SivrekImage image = UsedImage();
  Start(ue::UnitKind::kSivrek32Mbit, image.bytes);
  std::vector<uint8_t> journal(0x10000);
  for (std::size_t k = 0; k < journal.size(); ++k) journal[k] = static_cast<uint8_t>(k * 7);
  unit_->Model().WriteFlash(0x300000, journal);
  // The filler 0x11 shows which bytes were not written: the stretch between the first free address
  // and the journal, and all after the journal.
  std::vector<uint8_t> buffer(flash_size_, 0x11);
  ASSERT_TRUE(device_->LoadUsedFlash(buffer)) << device_->ErrorString;
  const std::vector<uint8_t> flash = unit_->Flash();
  EXPECT_TRUE(std::equal(buffer.begin(), buffer.begin() + 0x5000, flash.begin()));
  EXPECT_TRUE(std::all_of(buffer.begin() + 0x5000, buffer.begin() + 0x300000,
                          [](uint8_t b) { return b == 0x11; }));
  EXPECT_TRUE(std::equal(buffer.begin() + 0x300000, buffer.begin() + 0x310000, journal.begin()));
  EXPECT_TRUE(
      std::all_of(buffer.begin() + 0x310000, buffer.end(), [](uint8_t b) { return b == 0x11; }));
}

TEST_F(UnitFlashTest, AnInvalidIndexMeansTheWholeFlashIsRead) {
  SivrekImage image = UsedImage();
  // A count of 17 spoils the index. LoadUsedFlash still succeeds, because without a usable map it
  // falls back to reading everything.
  image.bytes[1] = 17;
  Start(ue::UnitKind::kSivrek32Mbit, image.bytes);
  std::vector<uint8_t> buffer(flash_size_, 0x11);
  ASSERT_TRUE(device_->LoadUsedFlash(buffer)) << device_->ErrorString;
  EXPECT_EQ(buffer, unit_->Flash());
}

TEST_F(UnitFlashTest, ABufferShorterThanTheUsedFlashIsRefused) {
  Start(ue::UnitKind::kSivrek32Mbit, UsedImage().bytes);
  // The buffer ends exactly where the journal starts, so the low areas would fit and the journal
  // would not.
  std::vector<uint8_t> buffer(0x300000, 0x11);
  EXPECT_FALSE(device_->LoadUsedFlash(buffer));
  ExpectFailure("Datan ligger utanför flashminnets storlek");
}

TEST_F(UnitFlashTest, APathvaneFlashIsReadWhole) {
  std::vector<uint8_t> image(0x1000);
  for (std::size_t k = 0; k < image.size(); ++k) image[k] = static_cast<uint8_t>(k * 13 + 1);
  Start(ue::UnitKind::kPathvaneCurrent, image);
  std::vector<uint8_t> buffer(flash_size_, 0x11);
  ASSERT_TRUE(device_->LoadUsedFlash(buffer)) << device_->ErrorString;
  EXPECT_EQ(buffer, unit_->Flash());
  // The same unit has no index to load, so the whole-flash read above cannot have relied on one.
  EXPECT_FALSE(device_->LoadSivrekFlashMap(0, {}));
}

}  // namespace
