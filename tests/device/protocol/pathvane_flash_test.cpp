// Pathvane flash transfer: 1024-byte reads through the unit's address pointer, page writes
// with block-size announcements, the page-only units behind the FTDI bridge.
#include <algorithm>
#include <chrono>
#include <ostream>

#include "protocol_fixture.h"

namespace protocol_test {
namespace {

using namespace std::chrono_literals;

// Reads and writes flash on an emulated Pathvane and checks both the bytes and the commands that
// carried them. The port is opened directly, without Connect, so the fixture sets the family and
// page size that identification would have found. A read sets the address with E and fetches
// blocks with F; a write announces a block size with H and sends pages with G. Faults injected on
// those letters show which error code and text result and which commands no longer follow.
class PathvaneFlashTest : public ProtocolTest {
 protected:
  // Every test starts with a current unit; calling Start again replaces it, since OpenUnit closes
  // the port before opening the next one.
  void SetUp() override { Start(ue::UnitKind::kPathvaneCurrent); }

  // A unit of `kind` whose whole flash holds a pattern.
  void Start(ue::UnitKind kind) {
    ue::UnitDescription description = ue::DescribeUnit(kind);
    // Kept as the reference before the description is moved away. Writes to the unit do not change
    // it, so it remains the content from before the test.
    flash_ = Pattern(description.flash.size(), 11);
    description.flash = flash_;
    OpenUnit(std::move(description));
    device_->IsPathvane = true;
    device_->pagesize = 264;
  }

  std::vector<uint8_t> flash_;
};

TEST_F(PathvaneFlashTest, ReadsBlocksOf1024FromTheAddressSetOnce) {
  platform::RecordingProgressBar bar;
  device_->Bar = &bar;
  std::vector<uint8_t> data(2500);
  ASSERT_TRUE(device_->ReadFlash(0x1000, 2500, data.data()));
  // The bar is local to this test while the device outlives it, so the pointer must be cleared
  // before the bar is destroyed.
  device_->Bar = nullptr;
  EXPECT_TRUE(std::equal(data.begin(), data.end(), flash_.begin() + 0x1000));
  ASSERT_EQ(Heard('E').size(), 1U);
  EXPECT_EQ(Heard('E')[0].address, 0x1000U);
  // 2500 bytes take blocks of 1024, 1024 and 452. One E is enough because the unit's pointer moves
  // on by itself after a block.
  EXPECT_EQ(Heard('F').size(), 3U);
  EXPECT_EQ(device_->FlashReadChunks, 0);
  EXPECT_EQ(bar.values.front(), 0);
  EXPECT_EQ(bar.values.back(), 2500);
}

TEST_F(PathvaneFlashTest, ReadFailsWhenTheAddressIsNotTaken) {
  UseShortTimeouts();
  emulated_->Inject(ue::Fault::Silent().On('E'));
  std::vector<uint8_t> data(10);
  EXPECT_FALSE(device_->ReadFlash(0, 10, data.data()));
  EXPECT_EQ(device_->Error, -4);
  EXPECT_EQ(device_->ErrorString, "Kan ej sätta adressen");
  // With the address not taken, a read would return bytes from wherever the pointer stood, so no F
  // may follow.
  EXPECT_TRUE(Heard('F').empty());
}

TEST_F(PathvaneFlashTest, AnEarlierFailureDoesNotStopTheAddressCommand) {
  // Error keeps its value from an earlier operation, and ReadFlash must not mistake that for a
  // failure of its own address command.
  device_->Error = -4;
  std::vector<uint8_t> data(10);
  EXPECT_TRUE(device_->ReadFlash(0, 10, data.data()));
}

struct BadBlockCase {
  const char* name;
  ue::Fault fault;  // on the answer to F, as characters on the wire
  // Stays 0 when the answer is missing or too short; only a character that is not hex gives -9.
  // ErrorString is the same in all three cases, so the code is what separates them.
  int32_t error;
};

void PrintTo(const BadBlockCase& c, std::ostream* os) {
  *os << c.name;
}

class PathvaneBadBlockTest : public PathvaneFlashTest,
                             public ::testing::WithParamInterface<BadBlockCase> {};

TEST_P(PathvaneBadBlockTest, ReadFailsWithText) {
  const BadBlockCase& c = GetParam();
  UseShortTimeouts();
  // The parameter is const, so a copy is made that can be moved into the injection.
  ue::Fault fault = c.fault;
  emulated_->Inject(std::move(fault).On('F'));
  // These 100 bytes would fill 200 hex characters, yet damage at character 700 must fail the read
  // too: the whole block is checked, not just the part the caller gets.
  std::vector<uint8_t> data(100);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(device_->ReadFlash(0, 100, data.data()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(device_->ErrorString, "Fel vid läsning av Flash");
  EXPECT_EQ(device_->Error, c.error);
}

INSTANTIATE_TEST_SUITE_P(Blocks, PathvaneBadBlockTest,
                         ::testing::Values(BadBlockCase{"Never", ue::Fault::Silent(), 0},
                                           BadBlockCase{"Short", ue::Fault::Short(2048), 0},
                                           // A hex digit with its top bit set is no hex digit.
                                           BadBlockCase{"NonHex", ue::Fault::Flip(700, 0x80), -9}),
                         [](const ::testing::TestParamInfo<BadBlockCase>& param_info) {
                           return param_info.param.name;
                         });

TEST_F(PathvaneFlashTest, WritesPagesAnnouncingEachNewBlockSize) {
  const std::vector<uint8_t> data = Pattern(1000, 4);
  ASSERT_TRUE(device_->ProgramFlash(100, 1000, data.data(), true));
  std::vector<uint32_t> writes;
  for (const ue::HeardCommand& c : Heard('G')) writes.push_back(c.length);
  // Address 100 leaves 164 bytes in the first 264-byte page; three full pages bring the total to
  // 956, and 44 remain.
  EXPECT_EQ(writes, (std::vector<uint32_t>{164, 264, 264, 264, 44}));
  std::vector<uint32_t> announced;
  for (const ue::HeardCommand& c : Heard('H')) announced.push_back(c.address);
  // H is sent when the size differs from the previous one, so the three full pages share one
  // announcement.
  EXPECT_EQ(announced, (std::vector<uint32_t>{164, 264, 44}));
  const auto flash = emulated_->Flash();
  EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin() + 100));
  // Address 1100 is the first byte past the write and must keep its old content.
  EXPECT_EQ(flash[1100], flash_[1100]);
}

TEST_F(PathvaneFlashTest, WriteAnsweredNonZeroFails) {
  emulated_->Inject(ue::Fault::ProgramResult(0x01));
  const std::vector<uint8_t> data = Pattern(264, 4);
  // The address lies 152 bytes into its page, so these 264 bytes need two writes; the single G
  // below shows that the first refusal ends the operation.
  EXPECT_FALSE(device_->ProgramFlash(0x01F0A0, 264, data.data(), false));
  ASSERT_EQ(Heard('G').size(), 1U);
  EXPECT_EQ(Heard('G')[0].address, 0x01F0A0U);
  EXPECT_EQ(device_->Error, -8);
  EXPECT_EQ(device_->ErrorString, "Programmeringsfel, adress 01F0A0");
}

TEST_F(PathvaneFlashTest, WriteWithoutAnswerFails) {
  UseShortTimeouts();
  // Every write after the first goes unanswered.
  emulated_->Inject(ue::Fault::Silent().On('G').After(1).Times(kEveryTime));
  const std::vector<uint8_t> data = Pattern(600, 4);
  EXPECT_FALSE(device_->ProgramFlash(0x01F0A0, 600, data.data(), false));
  EXPECT_EQ(device_->Error, -4);
  // The first write fills the 112 bytes (0x70) left in the page, so the second, unanswered one
  // starts at 01F0A0 + 70 = 01F110.
  EXPECT_EQ(device_->ErrorString, "Inget svar vid programmering av adress 01F110");
}

TEST_F(PathvaneFlashTest, RefusedBlockSizeStopsTheWrite) {
  UseShortTimeouts();
  emulated_->Inject(ue::Fault::Silent().On('H'));
  const std::vector<uint8_t> data = Pattern(10, 4);
  EXPECT_FALSE(device_->ProgramFlash(0, 10, data.data(), false));
  EXPECT_EQ(device_->Error, -4);
  EXPECT_EQ(device_->ErrorString, "Kan ej sätta flashminnets blockstorlek");
  // Sending a page whose size the unit has not accepted is ruled out: no G follows a failed H.
  EXPECT_TRUE(Heard('G').empty());
}

TEST_F(PathvaneFlashTest, UnitsBehindTheFtdiBridgeGetWholePagesWithoutAnnouncements) {
  // An older model (it hears at 9600 after power-on), which takes writes without announcements.
  Start(ue::UnitKind::kPathvaneFtdi9600);
  // This flag selects whole-page writes without H, and the test sets it by hand.
  Port().ftdi = true;
  device_->pagesize = 32;
  const std::vector<uint8_t> data = Pattern(40, 4);
  // Exactly the caller's 40 bytes: the last page is completed with the unit's own bytes.
  ASSERT_TRUE(device_->ProgramFlash(64, 40, data.data(), true));
  std::vector<uint32_t> writes;
  for (const ue::HeardCommand& c : Heard('G')) writes.push_back(c.length);
  EXPECT_EQ(writes, (std::vector<uint32_t>{32, 32}));
  EXPECT_TRUE(Heard('H').empty());
  std::vector<uint8_t> expected = flash_;
  std::copy(data.begin(), data.end(), expected.begin() + 64);
  // Bytes 64 to 103 are new. The second page runs to 127, so comparing the whole flash also proves
  // that 104 to 127 were written back unchanged.
  EXPECT_EQ(emulated_->Flash(), expected);
}

TEST_F(PathvaneFlashTest, CancelledWriteStopsAfterTheCurrentPage) {
  // Cancelled is set while the unit takes the first G, before it answers, so that page still
  // completes and the next one is not sent.
  CancelWhen([](size_t, const ue::HeardCommand& command) { return command.letter == 'G'; });
  const std::vector<uint8_t> data = Pattern(1000, 4);
  EXPECT_FALSE(device_->ProgramFlash(0, 1000, data.data(), false));
  EXPECT_EQ(Heard('G').size(), 1U);
}

TEST_F(PathvaneFlashTest, UnitVanishingMidReadFails) {
  UseShortTimeouts();
  // The third block (from address 2048) breaks off after 900 characters: the cable is pulled.
  emulated_->Inject(ue::Fault::Unplug(900).On('F').After(2));
  std::vector<uint8_t> data(5000);
  EXPECT_FALSE(device_->ReadFlash(0, 5000, data.data()));
  EXPECT_EQ(device_->ErrorString, "Fel vid läsning av Flash");
  // The device closes the port itself once the unit is gone; the caller does not have to.
  EXPECT_FALSE(Port().PortOpen);
}

}  // namespace
}  // namespace protocol_test
