// Pathvane flash transfer: 1024-byte reads through the unit's address pointer, page writes
// with block-size announcements, the page-only units behind the FTDI bridge.
#include <algorithm>
#include <chrono>
#include <ostream>

#include "protocol_fixture.h"
#include "test_units.h"

namespace protocol_test {
namespace {

using namespace std::chrono_literals;

// Runs the device code against an emulated unit with 540672 bytes of flash, which is 2048 pages of
// 264. flash_ keeps the starting contents while the unit changes its own copy, so a test can tell
// which bytes a write touched.
class PathvaneFlashTest : public ProtocolTest {
 protected:
  void SetUp() override {
    unit_behaviour_ = std::make_shared<PathvaneTestUnit>();
    flash_ = Pattern(540672, 11);
    unit_behaviour_->SetFlash(flash_);
    Open(unit_behaviour_);
    device_->IsPathvane = true;
    device_->pagesize = 264;
  }

  // Picks out the commands with one letter in the order they arrived. The unit records a command
  // before the filter sees its answer, so commands left unanswered are included.
  std::vector<HeardCommand> Heard(char letter) const {
    std::vector<HeardCommand> heard;
    for (const HeardCommand& c : unit_behaviour_->Commands()) {
      if (c.letter == letter) heard.push_back(c);
    }
    return heard;
  }

  std::shared_ptr<PathvaneTestUnit> unit_behaviour_;
  std::vector<uint8_t> flash_;
};

// 2500 bytes take three blocks, 1024 + 1024 + 452. The unit moves its own address pointer forward
// after a block, so a single address command is enough, and the surplus of the last block must not
// spill past the caller's buffer.
TEST_F(PathvaneFlashTest, ReadsBlocksOf1024FromTheAddressSetOnce) {
  platform::RecordingProgressBar bar;
  device_->Bar = &bar;
  std::vector<uint8_t> data(2500);
  ASSERT_TRUE(device_->ReadFlash(0x1000, 2500, data.data()));
  // The bar is a local object, so it is detached before it goes out of scope.
  device_->Bar = nullptr;
  EXPECT_TRUE(std::equal(data.begin(), data.end(), flash_.begin() + 0x1000));
  ASSERT_EQ(Heard('E').size(), 1U);
  EXPECT_EQ(Heard('E')[0].address, 0x1000U);
  EXPECT_EQ(Heard('F').size(), 3U);
  EXPECT_EQ(device_->FlashReadChunks, 0);
  EXPECT_EQ(bar.values.front(), 0);
  EXPECT_EQ(bar.values.back(), 2500);
}

TEST_F(PathvaneFlashTest, ReadFailsWhenTheAddressIsNotTaken) {
  UseShortTimeouts();
  unit_behaviour_->SetFilter([](size_t, const HeardCommand& command, std::vector<uint8_t>& answer,
                                tools::unit_emulator::UnitLink&) {
    // The unit sends nothing for an empty answer, so clearing it imitates a unit that stays
    // silent.
    if (command.letter == 'E') answer.clear();
  });
  std::vector<uint8_t> data(10);
  EXPECT_FALSE(device_->ReadFlash(0, 10, data.data()));
  EXPECT_EQ(device_->Error, -4);
  EXPECT_EQ(device_->ErrorString, "Kan ej sätta adressen");
  // Without a confirmed address a block could come from anywhere, so no block may be requested.
  EXPECT_TRUE(Heard('F').empty());
}

// An error left over from an earlier operation must not make a new read give up before it has sent
// anything.
TEST_F(PathvaneFlashTest, AnEarlierFailureDoesNotStopTheAddressCommand) {
  device_->Error = -4;
  std::vector<uint8_t> data(10);
  EXPECT_TRUE(device_->ReadFlash(0, 10, data.data()));
}

// A way to damage the answer to a block read, and the error code that must result.
struct BadBlockCase {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> spoil;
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
  auto spoil = c.spoil;
  unit_behaviour_->SetFilter([spoil](size_t, const HeardCommand& command,
                                     std::vector<uint8_t>& answer,
                                     tools::unit_emulator::UnitLink&) {
    if (command.letter == 'F') spoil(answer);
  });
  std::vector<uint8_t> data(100);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(device_->ReadFlash(0, 100, data.data()));
  // The time limit makes sure that a missing or cut answer ends in a timeout within reason.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(device_->ErrorString, "Fel vid läsning av Flash");
  EXPECT_EQ(device_->Error, c.error);
}

// A full answer is 2048 data digits, two result digits and a two-byte line end, 2052 bytes in all.
// Cutting it to 2048 keeps the data but loses the result and the line end. Index 700 is the first
// digit of data byte 350, so that answer has the right length and fails on its content, with its
// own error code.
INSTANTIATE_TEST_SUITE_P(
    Blocks, PathvaneBadBlockTest,
    ::testing::Values(BadBlockCase{"Never", [](auto& a) { a.clear(); }, 0},
                      BadBlockCase{"Short", [](auto& a) { a.resize(2048); }, 0},
                      BadBlockCase{"NonHex", [](auto& a) { a[700] = 'x'; }, -9}),
    [](const ::testing::TestParamInfo<BadBlockCase>& param_info) { return param_info.param.name; });

// The write starts at 100, so the first piece is 264 - 100 = 164 bytes and ends on a page
// boundary. Three full pages follow and 1000 - 164 - 792 = 44 bytes remain. A size is announced
// when it differs from the one before, so the three full pages share one announcement. Byte 1100
// is the first one after the data and must keep its value.
TEST_F(PathvaneFlashTest, WritesPagesAnnouncingEachNewBlockSize) {
  const std::vector<uint8_t> data = Pattern(1000, 4);
  ASSERT_TRUE(device_->ProgramFlash(100, 1000, data.data(), true));
  std::vector<uint32_t> writes;
  for (const HeardCommand& c : Heard('G')) writes.push_back(c.length);
  EXPECT_EQ(writes, (std::vector<uint32_t>{164, 264, 264, 264, 44}));
  std::vector<uint32_t> announced;
  for (const HeardCommand& c : Heard('H')) announced.push_back(c.length);
  EXPECT_EQ(announced, (std::vector<uint32_t>{164, 264, 44}));
  const auto flash = unit_behaviour_->Flash();
  EXPECT_TRUE(std::equal(data.begin(), data.end(), flash.begin() + 100));
  EXPECT_EQ(flash[1100], flash_[1100]);
}

// The queued result makes the unit refuse the first page write. The error text gives the address
// as six hex digits.
TEST_F(PathvaneFlashTest, WriteAnsweredNonZeroFails) {
  unit_behaviour_->QueueWriteResult(0x01);
  const std::vector<uint8_t> data = Pattern(264, 4);
  EXPECT_FALSE(device_->ProgramFlash(0x01F0A0, 264, data.data(), false));
  EXPECT_EQ(device_->Error, -8);
  EXPECT_EQ(device_->ErrorString, "Programmeringsfel, adress 01F0A0");
}

// 0x01F0A0 lies 152 bytes into its page, so the first piece is 112 bytes and the next begins at
// 0x01F110. The filter lets the first through and silences what follows, which shows that the
// message names the piece that failed and not the start of the whole write.
TEST_F(PathvaneFlashTest, WriteWithoutAnswerFails) {
  UseShortTimeouts();
  unit_behaviour_->SetFilter([](size_t, const HeardCommand& command, std::vector<uint8_t>& answer,
                                tools::unit_emulator::UnitLink&) {
    if (command.letter == 'G' && command.address > 0x01F0A0) answer.clear();
  });
  const std::vector<uint8_t> data = Pattern(600, 4);
  EXPECT_FALSE(device_->ProgramFlash(0x01F0A0, 600, data.data(), false));
  EXPECT_EQ(device_->Error, -4);
  EXPECT_EQ(device_->ErrorString, "Inget svar vid programmering av adress 01F110");
}

TEST_F(PathvaneFlashTest, RefusedBlockSizeStopsTheWrite) {
  UseShortTimeouts();
  unit_behaviour_->SetFilter([](size_t, const HeardCommand& command, std::vector<uint8_t>& answer,
                                tools::unit_emulator::UnitLink&) {
    if (command.letter == 'H') answer.clear();
  });
  const std::vector<uint8_t> data = Pattern(10, 4);
  EXPECT_FALSE(device_->ProgramFlash(0, 10, data.data(), false));
  EXPECT_EQ(device_->Error, -4);
  EXPECT_EQ(device_->ErrorString, "Kan ej sätta flashminnets blockstorlek");
  // No data may be sent after the unit has failed to confirm the block size.
  EXPECT_TRUE(Heard('G').empty());
}

// Addresses 64 to 103 touch two 32-byte pages. The second gets 8 new bytes, and its other 24 must
// be what the unit already holds. Comparing the entire flash proves that nothing outside the 40
// bytes changed.
TEST_F(PathvaneFlashTest, UnitsBehindTheFtdiBridgeGetWholePagesWithoutAnnouncements) {
  Port().ftdi = true;
  device_->pagesize = 32;
  const std::vector<uint8_t> data = Pattern(40, 4);
  // Exactly the caller's 40 bytes: the last page is completed with the unit's own bytes.
  ASSERT_TRUE(device_->ProgramFlash(64, 40, data.data(), true));
  std::vector<uint32_t> writes;
  for (const HeardCommand& c : Heard('G')) writes.push_back(c.length);
  EXPECT_EQ(writes, (std::vector<uint32_t>{32, 32}));
  EXPECT_TRUE(Heard('H').empty());
  std::vector<uint8_t> expected = flash_;
  std::copy(data.begin(), data.end(), expected.begin() + 64);
  EXPECT_EQ(unit_behaviour_->Flash(), expected);
}

TEST_F(PathvaneFlashTest, CancelledWriteStopsAfterTheCurrentPage) {
  TPathvaneSivrek* device = device_.get();
  unit_behaviour_->SetFilter([device](size_t, const HeardCommand& command, std::vector<uint8_t>&,
                                      tools::unit_emulator::UnitLink&) {
    // The filter runs before the answer is sent, so the flag is already set when the device learns
    // that the first page is done. That makes exactly one page write certain.
    if (command.letter == 'G') device->Cancelled = true;
  });
  const std::vector<uint8_t> data = Pattern(1000, 4);
  EXPECT_FALSE(device_->ProgramFlash(0, 1000, data.data(), false));
  EXPECT_EQ(Heard('G').size(), 1U);
}

TEST_F(PathvaneFlashTest, UnitVanishingMidReadFails) {
  UseShortTimeouts();
  tools::unit_emulator::PtyUnit* unit = unit_.get();
  unit_behaviour_->SetFilter([unit](size_t, const HeardCommand& command,
                                    std::vector<uint8_t>& answer, tools::unit_emulator::UnitLink&) {
    // The blocks at 0 and 1024 arrive whole. The one at 2048 is cut to 900 bytes and the unit
    // disappears shortly after, so the device is left waiting inside a block. The port must end up
    // closed as well.
    if (command.letter == 'F' && command.address >= 2048) {
      answer.resize(900);
      unit->VanishAfter(100ms);
    }
  });
  std::vector<uint8_t> data(5000);
  EXPECT_FALSE(device_->ReadFlash(0, 5000, data.data()));
  EXPECT_EQ(device_->ErrorString, "Fel vid läsning av Flash");
  EXPECT_FALSE(Port().PortOpen);
}

}  // namespace
}  // namespace protocol_test
