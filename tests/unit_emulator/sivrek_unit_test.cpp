// Sivrek units answering hand-written commands over their pseudo-terminal.
#include <gtest/gtest.h>

#include "host_end.h"
#include "unit_emulator/emulated_unit.h"
#include "unit_emulator/scripted_behaviour.h"

namespace unit_emulator_test {
namespace {

namespace ue = tools::unit_emulator;
// Checks how Sivrek units answer each tested command over the line, and compares the result with
// the memories and logs seen through the emulator object. A command is a star, a letter and binary
// arguments with the low byte first; the answer is a fixed number of data bytes followed by ACK or
// NAK. A refused read still has its full length, so the status is the last byte either way, and
// command c then names the cause. Options that differ from the default are put in the description
// before it is moved into the unit.
constexpr uint8_t kAck = 0x06;
constexpr uint8_t kNak = 0x15;

// One kind of unit with its options and firmware version; hi and lo return as the first two bytes
// of the expected record, for example 1 and 9 in Classic32.
struct IdentityCase {
  const char* name;
  ue::UnitKind kind;
  ue::SivrekOptions options;
  uint8_t hi, lo;
  Bytes expected;  // six bytes of the identification record
  uint32_t flash_size;
  size_t eeprom_size;
};

class SivrekIdentityTest : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(SivrekIdentityTest, AnswersCommandAWithItsRecordAndAck) {
  const IdentityCase& c = GetParam();
  ue::EmulatedUnit unit(ue::DescribeSivrek(c.kind, c.options, c.hi, c.lo));
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  ASSERT_TRUE(host.Write(Sivrek('a')));
  // Seven bytes: the six of the record and the closing ACK.
  EXPECT_EQ(host.Read(7), Cat(c.expected, {kAck}));
  EXPECT_EQ(unit.Flash().size(), c.flash_size);
  EXPECT_EQ(unit.Eeprom().size(), c.eeprom_size);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SivrekIdentityTest,
    ::testing::Values(IdentityCase{"Classic32",
                                   ue::UnitKind::kSivrek32Mbit,
                                   {},
                                   1,
                                   9,
                                   {1, 9, 1, 0x00, 0x00, 0x02},
                                   4325376,
                                   128},
                      IdentityCase{"Classic64TripbookGprs",
                                   ue::UnitKind::kSivrek64Mbit,
                                   {.cam = true, .tripbook = true, .gprs = true},
                                   2,
                                   1,
                                   {2, 1, 1, 0x40, 0x01, 0x06},
                                   8650752,
                                   128},
                      IdentityCase{"Pic32WifiPaystation",
                                   ue::UnitKind::kSivrekPic32,
                                   {.cam = false, .paystation = true, .wifi_ble = true},
                                   0,
                                   8,
                                   {0, 8, 1, 0x20, 0x12, 0x08},
                                   16777216,
                                   512}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(SivrekUnitTest, DefaultEepromCarriesValidCheckBytes) {
  ue::EmulatedUnit unit(ue::UnitKind::kSivrek32Mbit);
  const Bytes eeprom = unit.Eeprom();
  // The EEPROM has three separately checked areas, bytes 0 to 30, 32 to 94 and 96 to 126. The byte
  // after each area holds the XOR of its bytes, started from 0xAA.
  uint8_t area1 = 0xAA, area2 = 0xAA, area3 = 0xAA;
  for (size_t i = 0; i < 31; ++i) area1 ^= eeprom[i];
  for (size_t i = 32; i < 95; ++i) area2 ^= eeprom[i];
  for (size_t i = 96; i < 127; ++i) area3 ^= eeprom[i];
  EXPECT_EQ(eeprom[31], area1);
  EXPECT_EQ(eeprom[95], area2);
  EXPECT_EQ(eeprom[127], area3);
  EXPECT_EQ(eeprom[84], 'c');
}

TEST(SivrekUnitTest, FlashWriteReadAndCheckValue) {
  ue::EmulatedUnit unit(ue::UnitKind::kSivrek32Mbit);
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  const Bytes data{0x10, 0x20, 0x30, 0x40, 0x55};
  // The address 0x012345 uses three different bytes, so a wrong byte order would put the data
  // elsewhere in the flash.
  ASSERT_TRUE(host.Write(Cat(Sivrek('d', Cat(Le24(0x012345), Le24(5))), data)));
  EXPECT_EQ(host.Read(1), Bytes{kAck});
  const Bytes flash = unit.Flash();
  EXPECT_EQ(Bytes(flash.begin() + 0x012345, flash.begin() + 0x012345 + 5), data);

  // One byte more on each side than was written; both neighbours must still be erased.
  ASSERT_TRUE(host.Write(Sivrek('e', Cat(Le24(0x012344), Le24(7)))));
  EXPECT_EQ(host.Read(8), (Bytes{0xFF, 0x10, 0x20, 0x30, 0x40, 0x55, 0xFF, kAck}));

  // 0xAA ^ 0x10 ^ 0x20 ^ 0x30 ^ 0x40 ^ 0x55 = 0xBF
  ASSERT_TRUE(host.Write(Sivrek('s', Cat(Le24(0x012345), Le24(5)))));
  EXPECT_EQ(host.Read(2), (Bytes{0xBF, kAck}));

  const std::vector<ue::HeardCommand> heard = unit.Heard();
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[1].letter, 'e');
  EXPECT_EQ(heard[1].address, 0x012344u);
  EXPECT_EQ(heard[1].length, 7u);
  // This is the host's default rate, logged with the command.
  EXPECT_EQ(heard[1].line_rate, 9600u);
}

TEST(SivrekUnitTest, ReadBeyondTheFlashIsRefusedWithTheNoFlashFlag) {
  ue::EmulatedUnit unit(ue::UnitKind::kSivrek32Mbit);
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  // The first byte asked for is the last one in the flash and the second lies outside. The whole
  // read is refused: both bytes come back as 0xFF, and the flag query gives 0x20.
  ASSERT_TRUE(host.Write(Sivrek('e', Cat(Le24(4325376 - 1), Le24(2)))));
  EXPECT_EQ(host.Read(3), (Bytes{0xFF, 0xFF, kNak}));
  ASSERT_TRUE(host.Write(Sivrek('c')));
  EXPECT_EQ(host.Read(2), (Bytes{0x20, kAck}));
}

TEST(SivrekUnitTest, EepromThroughOneAndTwoByteCommands) {
  ue::EmulatedUnit small(ue::UnitKind::kSivrek32Mbit);
  HostEnd host(small.Path());
  ASSERT_TRUE(host.Open());
  // Start and count are one byte each here, enough for an EEPROM of 128 bytes.
  ASSERT_TRUE(host.Write(Sivrek('g', {0, 128})));
  const Bytes answer = host.Read(129);
  ASSERT_EQ(answer.size(), 129u);
  EXPECT_EQ(Bytes(answer.begin(), answer.begin() + 128), small.Eeprom());
  EXPECT_EQ(answer[128], kAck);

  Bytes image(128);
  // The cast wraps the product at 256: index 86 gives 258 and is stored as 2.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 3);
  ASSERT_TRUE(host.Write(Cat(Sivrek('f', {0, 128}), image)));
  EXPECT_EQ(host.Read(1), Bytes{kAck});
  EXPECT_EQ(small.Eeprom(), image);

  // A count beyond the EEPROM: no contact with the EEPROM.
  ASSERT_TRUE(host.Write(Sivrek('g', {100, 100})));
  // 100 + 100 passes the end at 128, yet 100 data bytes are still sent before the NAK.
  EXPECT_EQ(host.Read(101).back(), kNak);
  ASSERT_TRUE(host.Write(Sivrek('c')));
  EXPECT_EQ(host.Read(2), (Bytes{0x10, kAck}));

  ue::EmulatedUnit large(ue::UnitKind::kSivrekPic32);
  HostEnd host2(large.Path());
  ASSERT_TRUE(host2.Open());
  // A count of 512 does not fit in one byte, so the larger EEPROM is reached with commands that
  // take two-byte start and count.
  ASSERT_TRUE(host2.Write(Sivrek('u', Cat(Le16(0), Le16(512)))));
  const Bytes whole = host2.Read(513);
  ASSERT_EQ(whole.size(), 513u);
  EXPECT_EQ(Bytes(whole.begin(), whole.begin() + 512), large.Eeprom());
  Bytes first(256, 0x5A);
  ASSERT_TRUE(host2.Write(Cat(Sivrek('t', Cat(Le16(0), Le16(256))), first)));
  EXPECT_EQ(host2.Read(1), Bytes{kAck});
  const Bytes stored = large.Eeprom();
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 256), first);
}

TEST(SivrekUnitTest, ProgramFlashDataDivisorsSoundsSpeedsAndRam) {
  ue::UnitDescription description = ue::DescribeUnit(ue::UnitKind::kSivrekPic32);
  // Entry 7 gets twelve distinct values, so that command n below can be checked for the right
  // entry and the right order.
  description.speed_limits[7] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  ue::EmulatedUnit unit(std::move(description));
  unit.Model().WriteRam(0x1000, Bytes{0x78, 0x56, 0x34, 0x12});
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());

  ASSERT_TRUE(host.Write(Sivrek('i')));
  // 256 bytes of data and the status.
  Bytes record = host.Read(257);
  ASSERT_EQ(record.size(), 257u);
  EXPECT_EQ(Bytes(record.begin(), record.begin() + 8), (Bytes{0x41, 0x42, 0x0F, 0, 0, 0, 0, 0}));
  EXPECT_EQ(record[256], kAck);

  Bytes block(64, 0x77);
  // The argument is a block number: block 2 of 64 bytes starts at byte 128, where the data is
  // looked up below.
  ASSERT_TRUE(host.Write(Cat(Sivrek('j', {2}), block)));
  EXPECT_EQ(host.Read(1), Bytes{kAck});
  const Bytes data = unit.Model().ProgramFlashData();
  EXPECT_EQ(Bytes(data.begin() + 128, data.begin() + 192), block);

  // 6000000 / 9600 - 1 = 624 on this platform; the radio: 12000000 / 115200 - 1 = 103.
  ASSERT_TRUE(host.Write(Sivrek('k')));
  // 624 is 0x0270, sent low byte first as 70 02.
  EXPECT_EQ(host.Read(3), (Bytes{0x70, 0x02, kAck}));
  ASSERT_TRUE(host.Write(Sivrek('q')));
  EXPECT_EQ(host.Read(3), (Bytes{103, 0, kAck}));

  ASSERT_TRUE(host.Write(Sivrek('m', {4})));
  EXPECT_EQ(host.Read(1), Bytes{kAck});
  EXPECT_EQ(unit.Model().SoundsPlayed(), Bytes{4});

  ASSERT_TRUE(host.Write(Sivrek('n', Le16(7))));
  EXPECT_EQ(host.Read(13), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, kAck}));

  // A three-byte address and a two-byte count; the four bytes return in the order in which
  // WriteRam stored them.
  ASSERT_TRUE(host.Write(Sivrek('o', Cat(Le24(0x1000), Le16(4)))));
  EXPECT_EQ(host.Read(5), (Bytes{0x78, 0x56, 0x34, 0x12, kAck}));
}

TEST(SivrekUnitTest, StaleFlagsNakEveryCommandUntilQueried) {
  ue::UnitDescription description = ue::DescribeUnit(ue::UnitKind::kSivrek32Mbit);
  // The flags are set before the first command, so even a plain identification ends in NAK until
  // command c has fetched and cleared them.
  description.stale_flags = 0x81;
  ue::EmulatedUnit unit(std::move(description));
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  ASSERT_TRUE(host.Write(Sivrek('a')));
  EXPECT_EQ(host.Read(7).back(), kNak);
  ASSERT_TRUE(host.Write(Sivrek('c')));
  EXPECT_EQ(host.Read(2), (Bytes{0x81, kAck}));
  ASSERT_TRUE(host.Write(Sivrek('a')));
  EXPECT_EQ(host.Read(7).back(), kAck);
}

TEST(SivrekUnitTest, CommandBHandsTheLinkOverUntilTheThreeHundredBaudStep) {
  ue::UnitDescription description = ue::DescribeUnit(ue::UnitKind::kSivrek32Mbit);
  // In strict mode command a does not end the pass-through; the change of line speed further down
  // does.
  description.strict_pass_through = true;
  ue::EmulatedUnit unit(std::move(description));
  // A receiver behind the unit that answers its firmware query.
  auto receiver = std::make_shared<ue::ScriptedBehaviour>();
  receiver->AddAnswer(Text("$PMTK605*31\r\n"), Text("$PMTK705,AXN_1.0,0003*00\r\n"));
  unit.Model().SetPassThroughPeer(receiver);
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  // Shows that the unit still answers for itself before command b hands the line to the receiver.
  ASSERT_TRUE(host.Write(Sivrek('k')));
  EXPECT_EQ(host.Read(3).size(), 3u);
  ASSERT_TRUE(host.Write(Sivrek('b')));
  ASSERT_TRUE(host.Write("$PMTK605*31\r\n"));
  EXPECT_EQ(host.Read(26), Text("$PMTK705,AXN_1.0,0003*00\r\n"));
  // This goes to the receiver, which has no answer for it, and the unit itself stays silent.
  ASSERT_TRUE(host.Write(Sivrek('a')));
  EXPECT_TRUE(host.ReadFor(std::chrono::milliseconds(300)).empty());
  EXPECT_TRUE(unit.Model().InPassThrough());

  ASSERT_TRUE(host.SetRate(300));
  // Holds the line at 300 baud long enough for the unit to notice it before the host returns to
  // 9600.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_TRUE(host.SetRate(9600));
  ASSERT_TRUE(host.Write(Sivrek('a')));
  EXPECT_EQ(host.Read(7).back(), kAck);
  const std::vector<uint32_t> rates = unit.Model().LineRates();
  ASSERT_GE(rates.size(), 3u);
  // The last two logged rates must be the step down and the return, in that order.
  EXPECT_EQ(rates[rates.size() - 2], 300u);
  EXPECT_EQ(rates.back(), 9600u);
  const Bytes passed = unit.Model().PassedThrough();
  // At least the 13 characters of the query; more may follow, since command a was also sent during
  // the pass-through.
  ASSERT_GE(passed.size(), 13u);
  EXPECT_EQ(std::string(passed.begin(), passed.begin() + 13), "$PMTK605*31\r\n");
}

// Counterpart to the strict test: a read command sent after b is still swallowed, but command a is
// answered at once and ends the pass-through without any change of speed.
TEST(SivrekUnitTest, OutsideStrictModeTheIdentifyCommandEndsPassThrough) {
  ue::EmulatedUnit unit(ue::UnitKind::kSivrek32Mbit);
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  ASSERT_TRUE(host.Write(Sivrek('b')));
  ASSERT_TRUE(host.Write(Sivrek('e', Cat(Le24(0), Le24(1)))));
  EXPECT_TRUE(host.ReadFor(std::chrono::milliseconds(200)).empty());
  ASSERT_TRUE(host.Write(Sivrek('a')));
  EXPECT_EQ(host.Read(7).back(), kAck);
  EXPECT_FALSE(unit.Model().InPassThrough());
}

TEST(SivrekUnitTest, LargeReadsAndPageWritesOnThePic32Platform) {
  ue::EmulatedUnit unit(ue::UnitKind::kSivrekPic32);
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  Bytes page(4096);
  for (size_t i = 0; i < page.size(); ++i) page[i] = static_cast<uint8_t>(i * 7 + 1);
  // This is 0xFFF000, the highest page start that fits; the page ends on the last byte of the
  // flash, so the write and the read both touch the limit without crossing it.
  const uint32_t last_page = 16777216 - 4096;
  ASSERT_TRUE(host.Write(Cat(Sivrek('d', Cat(Le24(last_page), Le24(4096))), page)));
  EXPECT_EQ(host.Read(1), Bytes{kAck});
  ASSERT_TRUE(host.Write(Sivrek('e', Cat(Le24(last_page), Le24(4096)))));
  EXPECT_EQ(host.Read(4097), Cat(page, {kAck}));
}

}  // namespace
}  // namespace unit_emulator_test
