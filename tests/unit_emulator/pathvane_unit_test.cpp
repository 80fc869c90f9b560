// Pathvane units: ASCII-hex command lines, and the older models' line speeds.
#include <gtest/gtest.h>

#include <chrono>

#include "host_end.h"
#include "unit_emulator/emulated_unit.h"

namespace unit_emulator_test {
namespace {

namespace ue = tools::unit_emulator;
using std::chrono::milliseconds;

// Sends hand-written command lines to emulated Pathvane units and compares the complete answer
// text, then checks the unit's memories and its log of heard commands through the emulator object.
// Ask is the usual path: it writes one line and reads two hex characters for each answer byte plus
// CR LF, so an 18-byte answer is 38 characters. Where no answer is expected, the tests write
// directly and watch a short window with ReadFor. The speed tests also change the host's rate to
// follow the unit.
Bytes Ask(HostEnd& host, std::string_view line, size_t answer_bytes) {
  EXPECT_TRUE(host.Write(line));
  return host.Read(answer_bytes * 2 + 2);
}

TEST(PathvaneUnitTest, ProbeIdentificationAndEeprom) {
  ue::EmulatedUnit unit(ue::UnitKind::kPathvaneCurrent);
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  EXPECT_EQ(Ask(host, "&A\r\n", 1), PathvaneText({0x00}));
  // Version 2.9, hardware 0x41, serial 12345 (0x3039), 2024-05-17 12:30.
  EXPECT_EQ(Ask(host, "&B\r\n", 18), PathvaneText({0x09, 0x02, 0x41, 0x00, 0x00, 0x39, 0x30, 0x00,
                                                   0x00, 0x07, 0xE8, 5, 17, 12, 30, 0, 0, 0}));
  const Bytes eeprom = unit.Eeprom();
  ASSERT_EQ(eeprom.size(), 128u);
  // The check byte after a data block is the XOR of its bytes, started from 0xAA.
  uint8_t check = 0xAA;
  for (uint8_t byte : eeprom) check ^= byte;
  EXPECT_EQ(Ask(host, "&J\r\n", 129), PathvaneText(Cat(eeprom, {check})));

  // Address 0x10 and 29 data bytes in lower-case hex, so EEPROM bytes 16 to 44 change; the bytes
  // before them are compared below to show that they stay.
  std::string save = "&I10";
  for (int i = 0; i < 29; ++i) save += "5a";
  save += "\r\n";
  EXPECT_EQ(Ask(host, save, 1), PathvaneText({0x00}));
  const Bytes stored = unit.Eeprom();
  EXPECT_EQ(Bytes(stored.begin() + 16, stored.begin() + 45), Bytes(29, 0x5A));
  EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 16), Bytes(eeprom.begin(), eeprom.begin() + 16));
}

TEST(PathvaneUnitTest, AddressedReadsAdvanceByKilobytes) {
  ue::EmulatedUnit unit(ue::UnitKind::kPathvaneCurrent);
  Bytes pattern(2048);
  // Mixing in the high part of the index makes the two kilobytes differ (offset 0 gives 0, offset
  // 1024 gives 4), so sending the first block twice would be noticed.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<uint8_t>(i ^ (i >> 8));
  unit.Model().WriteFlash(0x000100, pattern);
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  // The address is set once; both reads that follow carry none and depend on the unit moving on by
  // 1024 bytes itself.
  EXPECT_EQ(Ask(host, "&E000100\r\n", 1), PathvaneText({0x00}));
  for (size_t block = 0; block < 2; ++block) {
    Bytes expected(pattern.begin() + static_cast<std::ptrdiff_t>(block * 1024),
                   pattern.begin() + static_cast<std::ptrdiff_t>(block * 1024 + 1024));
    uint8_t check = 0xAA;
    for (uint8_t byte : expected) check ^= byte;
    EXPECT_EQ(Ask(host, "&F\r\n", 1025), PathvaneText(Cat(expected, {check})));
  }
}

TEST(PathvaneUnitTest, WritesNeedTheAnnouncedBlockSize) {
  ue::EmulatedUnit unit(ue::UnitKind::kPathvaneCurrent);
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  EXPECT_EQ(Ask(host, "&G0001000102\r\n", 1), PathvaneText({0x01}));  // no block size yet
  EXPECT_EQ(Ask(host, "&H0002\r\n", 1), PathvaneText({0x00}));
  EXPECT_EQ(Ask(host, "&G000100a1B2\r\n", 1), PathvaneText({0x00}));
  EXPECT_EQ(unit.Model().FlashRange(0x100, 2), (Bytes{0xA1, 0xB2}));
  EXPECT_EQ(Ask(host, "&G000200010203\r\n", 1), PathvaneText({0x01}));  // three bytes, not two

  // The write at 0x01F09E covers 9E and 9F and so misses the fault. The next one starts at
  // 0x01F0A0, gets the result 01 and leaves the flash erased.
  unit.Inject(ue::Fault::ProgramResult(0x01).AtAddress(0x01F0A0));
  EXPECT_EQ(Ask(host, "&G01F09E0102\r\n", 1), PathvaneText({0x00}));
  EXPECT_EQ(Ask(host, "&G01F0A00304\r\n", 1), PathvaneText({0x01}));
  EXPECT_EQ(unit.Model().FlashRange(0x01F0A0, 2), (Bytes{0xFF, 0xFF}));

  // Refused writes are logged too, which makes six commands. For the block size command the log
  // holds its argument, 2, as the address.
  const std::vector<ue::HeardCommand> heard = unit.Heard();
  ASSERT_EQ(heard.size(), 6u);
  EXPECT_EQ(heard[1].letter, 'H');
  EXPECT_EQ(heard[1].address, 2u);
  EXPECT_EQ(heard[5].address, 0x01F0A0u);
  EXPECT_EQ(heard[5].length, 2u);
}

TEST(PathvaneUnitTest, MalformedLinesAreNotTakenAndAnswersCanBeGarbled) {
  ue::EmulatedUnit unit(ue::UnitKind::kPathvaneCurrent);
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  // A non-hex digit in the address, an address that is too short and an unknown letter: none of
  // the three gets even an error answer.
  ASSERT_TRUE(host.Write("&E00G100\r\n&E01\r\n&Z\r\n"));
  EXPECT_TRUE(host.ReadFor(milliseconds(300)).empty());
  unit.Inject(ue::Fault::Replace(Text("0G\r\n")));
  EXPECT_EQ(Ask(host, "&A\r\n", 1), Text("0G\r\n"));
  unit.Inject(ue::Fault::Short(3));
  EXPECT_TRUE(host.Write("&A\r\n"));
  EXPECT_EQ(host.ReadFor(milliseconds(300)), Text("00\r"));
  unit.Inject(ue::Fault::Flip(1, 0x80));  // a character no longer a hex digit
  EXPECT_EQ(Ask(host, "&A\r\n", 1), (Bytes{'0', '0' ^ 0x80, '\r', '\n'}));
}

TEST(PathvaneUnitTest, CommandDLeavesCommandModeUntilTheProbe) {
  ue::EmulatedUnit unit(ue::UnitKind::kPathvaneCurrent);
  HostEnd host(unit.Path());
  ASSERT_TRUE(host.Open());
  // Both lines go out in one write; the second is already outside command mode and stays
  // unanswered.
  ASSERT_TRUE(host.Write("&D\r\n&B\r\n"));
  EXPECT_TRUE(host.ReadFor(milliseconds(300)).empty());
  EXPECT_TRUE(unit.Model().InPassThrough());
  EXPECT_EQ(Ask(host, "&A\r\n", 1), PathvaneText({0x00}));
}

// The two models swap 4800 and 9600 as deaf and listening rates, so one test body covers both.
struct SpeedCase {
  const char* name;
  ue::UnitKind kind;
  uint32_t deaf_rate;        // the unit ignores the probe here
  uint32_t listening_rate;   // and answers it here
  const char* back_command;  // returns it to its power-on speed from 250000
};

class FtdiSpeedTest : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(FtdiSpeedTest, HearsOnlyAtItsSpeed) {
  const SpeedCase& c = GetParam();
  ue::EmulatedUnit unit(c.kind);
  HostEnd host(unit.Path(), c.deaf_rate);
  ASSERT_TRUE(host.Open());
  ASSERT_TRUE(host.Write("&A\r\n"));
  EXPECT_TRUE(host.ReadFor(milliseconds(300)).empty());
  // Silence alone could also mean a dead line; the counter shows that the bytes arrived and were
  // ignored because of the speed.
  EXPECT_TRUE(Eventually([&] { return unit.Model().IgnoredBlocks() >= 1u; }));

  ASSERT_TRUE(host.SetRate(c.listening_rate));
  EXPECT_EQ(Ask(host, "&A\r\n", 1), PathvaneText({0x00}));
  // Kept as the reference: the same identification must come back after each change of speed.
  const Bytes first = Ask(host, "&B\r\n", 18);
  ASSERT_EQ(first.size(), 38u);

  // The hex argument plus one divides 500000, so 01 gives 250000. The command has no answer, hence
  // the wait on the model's rate before going on.
  ASSERT_TRUE(host.Write("&C01\r\n"));
  EXPECT_TRUE(host.ReadFor(milliseconds(100)).empty());
  EXPECT_TRUE(Eventually([&] { return unit.Model().ListeningRate() == 250000u; }));
  ASSERT_TRUE(host.Write("&B\r\n"));  // still at the old speed: not heard
  EXPECT_TRUE(host.ReadFor(milliseconds(300)).empty());
  ASSERT_TRUE(host.SetRate(250000));
  EXPECT_EQ(Ask(host, "&B\r\n", 18), first);

  // The memory type byte of the configuration record at address 0.
  EXPECT_EQ(Ask(host, "&E000000\r\n", 1), PathvaneText({0x00}));
  const Bytes block = Ask(host, "&F\r\n", 1025);
  ASSERT_EQ(block.size(), 2052u);
  // Characters 10 and 11 are the two hex digits of byte 5 of the block.
  EXPECT_EQ(std::string(block.begin() + 10, block.begin() + 12),
            c.kind == ue::UnitKind::kPathvaneFtdi9600 ? "02" : "01");

  // Hex 33 is 51 and gives 500000 / 52 = 9615; hex 67 is 103 and gives 500000 / 104 = 4807. Both
  // lie above the nominal rate and under the one per cent limit below.
  ASSERT_TRUE(host.Write(c.back_command));
  // 500000 / 52 and 500000 / 104: within a few per cent of the nominal speeds.
  ASSERT_TRUE(Eventually([&] {
    const uint32_t rate = unit.Model().ListeningRate();
    return rate > c.listening_rate && rate < c.listening_rate * 101 / 100;
  }));
  // The host uses the nominal rate although the unit listens slightly above it, so this also
  // checks that the unit tolerates the small difference.
  ASSERT_TRUE(host.SetRate(c.listening_rate));
  EXPECT_EQ(Ask(host, "&B\r\n", 18), first);
}

INSTANTIATE_TEST_SUITE_P(
    Models, FtdiSpeedTest,
    ::testing::Values(
        SpeedCase{"Model2At9600", ue::UnitKind::kPathvaneFtdi9600, 4800, 9600, "&C33\r\n"},
        SpeedCase{"Model1Only4800", ue::UnitKind::kPathvaneFtdi4800, 9600, 4800, "&C67\r\n"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace unit_emulator_test
