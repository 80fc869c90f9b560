// EEPROM images: loading from the unit or a caller's buffer, check bytes, date corrections,
// writing back, factory values, the program-flash data and the bit helpers.
#include <bit>
#include <ostream>

#include "device/protocol/check_byte.h"
#include "platform/clock.h"
#include "protocol_fixture.h"

namespace protocol_test {
namespace {

// "Today" for the date corrections: 1 January 2025, 10:30.
class EepromTest : public ProtocolTest {
 protected:
  EepromTest() : ProtocolTest(platform::EncodeDateTime(2025, 1, 1, 10, 30, 0)) {}

  // A Sivrek image with valid check bytes in all six areas and the date 2023-06-15.
  static std::vector<uint8_t> ValidImage(size_t size) {
    std::vector<uint8_t> image = Pattern(size, 21);
    image.at(10) = 23;
    image.at(11) = 6;
    image.at(12) = 15;
    const size_t ends[] = {31, 95, 127, 159, 223, 255};
    size_t first = 0;
    for (size_t end : ends) {
      if (end < size) image[end] = CheckByte(image.data() + first, end - first);
      first = end + 1;
    }
    return image;
  }

  // A unit of the 128 Mbit platform (512-byte EEPROM) whose EEPROM starts with `eeprom`, so that
  // bytes beyond a smaller image show whether a write went too far. `program_record`, when
  // given, is what command i answers.
  void OpenSivrek(uint16_t eepromsize, std::vector<uint8_t> eeprom,
                  const std::vector<uint8_t>& program_record = {}) {
    // resize fills new elements with zero, so an empty `eeprom` gives an EEPROM of 512 zero bytes.
    ue::UnitDescription description = ue::DescribeUnit(ue::UnitKind::kSivrekPic32);
    eeprom.resize(512);
    description.eeprom = std::move(eeprom);
    // An empty record leaves the description's own data in place. A longer record than
    // program_flash_data must not be passed, since std::copy does not check its target.
    std::copy(program_record.begin(), program_record.end(), description.program_flash_data.begin());
    OpenUnit(std::move(description));
    device_->IsSivrek = true;
    device_->eepromsize = eepromsize;
    // Version 1.9 is recent enough for the third check byte to count, which it does from 0.8.
    // Tests of older firmware overwrite both fields after this call.
    device_->VerHi = 1;
    device_->VerLo = 9;
  }
};

struct LoadCase {
  const char* name;
  uint16_t eepromsize;
  char letter;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name in
// messages; without it a failing case would show as raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) {
  *os << c.name;
}

class SivrekLoadTest : public EepromTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SivrekLoadTest, LoadsWithTheCommandForItsSize) {
  const LoadCase& c = GetParam();
  const std::vector<uint8_t> image = ValidImage(c.eepromsize);
  OpenSivrek(c.eepromsize, image);
  ASSERT_TRUE(device_->LoadSivrekEE(true));
  const auto commands = emulated_->Heard();
  ASSERT_EQ(commands.size(), 1U);
  EXPECT_EQ(commands[0].letter, c.letter);
  EXPECT_EQ(commands[0].length, c.eepromsize);
  // 256 bytes are compared whatever the size: after a 128-byte load, bytes 128 to 255 must be
  // zero, and of a 512-byte load the first half is looked at.
  const auto loaded = device_->SivrekEE._byte();
  for (size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(loaded[i], i < c.eepromsize ? image[i] : 0) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SivrekLoadTest,
                         ::testing::Values(LoadCase{"Bytes128", 128, 'g'},
                                           LoadCase{"Bytes256", 256, 'u'},
                                           LoadCase{"Bytes512", 512, 'u'}),
                         [](const ::testing::TestParamInfo<LoadCase>& param_info) {
                           return param_info.param.name;
                         });

TEST_F(EepromTest, ThirdCheckByteIsTestedFromFirmware08) {
  std::vector<uint8_t> image = ValidImage(128);
  // Byte 127 is the check byte of the third area, so one flipped bit makes that area wrong and
  // leaves the other two valid.
  image[127] ^= 1;
  OpenSivrek(128, image);
  device_->VerHi = 0;
  device_->VerLo = 7;
  ASSERT_TRUE(device_->LoadSivrekEE(true));

  // 1.5 is a marker that a refused load must leave in place, so the new bytes may not reach
  // SivrekEE before they pass. The refusal shows in the return value alone: Error and ErrorString
  // stay clear.
  device_->SivrekEE.Trip = 1.5F;
  device_->VerLo = 8;
  device_->Error = 0;
  EXPECT_FALSE(device_->LoadSivrekEE(true));
  EXPECT_EQ(device_->Error, 0);
  EXPECT_TRUE(device_->ErrorString.empty());
  EXPECT_EQ(device_->SivrekEE.Trip, 1.5F);  // image unchanged
  EXPECT_TRUE(device_->LoadSivrekEE(false));
}

TEST_F(EepromTest, FirstAndSecondCheckBytesAreAlwaysTested) {
  // Bytes 31 and 95 close the first two areas. The image comes from a buffer here, so no unit is
  // opened.
  for (size_t at : {31U, 95U}) {
    std::vector<uint8_t> image = ValidImage(256);
    image[at] ^= 0x80;
    EXPECT_FALSE(device_->LoadSivrekEE(true, 1, image.data())) << at;
  }
}

// The stored date, the date wanted after loading and the wanted Date7168Bug. Years have two
// digits: 5 is 2005 and 85 is 1985, while 61 is 2061.
struct DateCase {
  const char* name;
  uint8_t year, month, day;
  uint8_t want_year, want_month, want_day;
  bool bug;
};

void PrintTo(const DateCase& c, std::ostream* os) {
  *os << c.name;
}

class SivrekDateTest : public EepromTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(SivrekDateTest, CorrectsDatesOneRolloverBack) {
  const DateCase& c = GetParam();
  device_->eepromsize = 128;
  // The check bytes are not filled in, so the load below is told not to test them.
  std::vector<uint8_t> image(128);
  image[10] = c.year;
  image[11] = c.month;
  image[12] = c.day;
  image[13] = 17;
  ASSERT_TRUE(device_->LoadSivrekEE(false, 1, image.data()));
  EXPECT_EQ(device_->SivrekEE.Year, c.want_year);
  EXPECT_EQ(device_->SivrekEE.Month, c.want_month);
  EXPECT_EQ(device_->SivrekEE.Day, c.want_day);
  // The correction moves whole days, so the hour stays 17. That is later than the clock's 10:30,
  // so OnTheLimit also shows that the limit compares dates without the time of day.
  EXPECT_EQ(device_->SivrekEE.Hour, 17);
  EXPECT_EQ(device_->Date7168Bug, c.bug);
}

// A rollover is 7168 days, or 1024 weeks. 2005-03-01 becomes 2024-10-15. 2005-05-18 lands exactly
// on today and is still moved; 2005-05-19 would land on 2 January 2025, after today, and stays.
// 1985-08-01 takes two steps: 2005-03-17 is still a full rollover back, so it goes on to
// 2024-10-31. Impossible dates such as 30 February pass through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Dates, SivrekDateTest,
    ::testing::Values(DateCase{"OneRolloverBack", 5, 3, 1, 24, 10, 15, false},
                      DateCase{"OnTheLimit", 5, 5, 18, 25, 1, 1, false},
                      DateCase{"DayAfterTheLimit", 5, 5, 19, 5, 5, 19, false},
                      DateCase{"TwoRolloversBack", 85, 8, 1, 24, 10, 31, false},
                      DateCase{"Recent", 24, 12, 24, 24, 12, 24, false},
                      DateCase{"FutureMarchOf2061", 61, 3, 10, 61, 3, 10, true},
                      DateCase{"NotACalendarDate", 5, 2, 30, 5, 2, 30, false},
                      DateCase{"MonthZero", 3, 0, 1, 3, 0, 1, false}),
    [](const ::testing::TestParamInfo<DateCase>& param_info) { return param_info.param.name; });

struct SaveCase {
  const char* name;
  uint16_t eepromsize;
  uint8_t ver_hi, ver_lo;
  char letter;
  uint32_t count;
  // Last byte covered by the second area's check byte: 94, or 62 for firmware 0.6, which leaves
  // bytes 63 to 94 out. The check byte sits at 95 in both cases.
  size_t second_check_end;
};

void PrintTo(const SaveCase& c, std::ostream* os) {
  *os << c.name;
}

class SivrekSaveTest : public EepromTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SivrekSaveTest, RecomputesCheckBytesAndWrites) {
  const SaveCase& c = GetParam();
  OpenSivrek(c.eepromsize, std::vector<uint8_t>(512, 0xEE));
  device_->VerHi = c.ver_hi;
  device_->VerLo = c.ver_lo;
  // The pattern's check bytes are not computed, so the right values found after the save are the
  // work of SaveSivrekEE.
  const std::vector<uint8_t> image = Pattern(256, 8);
  std::copy(image.begin(), image.end(), device_->SivrekEE._byte().begin());
  ASSERT_TRUE(device_->SaveSivrekEE());
  const auto commands = emulated_->Heard();
  ASSERT_EQ(commands.size(), 1U);
  EXPECT_EQ(commands[0].letter, c.letter);
  EXPECT_EQ(commands[0].address, 0U);
  EXPECT_EQ(commands[0].length, c.count);
  const auto written = emulated_->Eeprom();
  const auto sent = device_->SivrekEE._byte();
  EXPECT_TRUE(std::equal(sent.begin(), sent.begin() + c.count, written.begin()));
  EXPECT_EQ(written[c.count], 0xEE);
  EXPECT_EQ(sent[31], CheckByte(sent.data(), 31));
  // With 94 this covers 63 bytes, 32 to 94; with 62 it covers 31 bytes, 32 to 62.
  EXPECT_EQ(sent[95], CheckByte(sent.data() + 32, c.second_check_end - 31));
  EXPECT_EQ(sent[127], CheckByte(sent.data() + 96, 31));
  if (c.eepromsize >= 256) {
    EXPECT_EQ(sent[159], CheckByte(sent.data() + 128, 31));
    EXPECT_EQ(sent[223], CheckByte(sent.data() + 160, 63));
    EXPECT_EQ(sent[255], CheckByte(sent.data() + 224, 31));
  } else {
    // With a 128-byte EEPROM the later areas in memory are left as they were, check byte included.
    EXPECT_EQ(sent[159], image[159]);
  }
}

// For a 512-byte EEPROM the save writes 256 bytes, although a load asks for all 512.
INSTANTIATE_TEST_SUITE_P(Sizes, SivrekSaveTest,
                         ::testing::Values(SaveCase{"Bytes128", 128, 1, 9, 'f', 128, 94},
                                           SaveCase{"Bytes512", 512, 2, 0, 't', 256, 94},
                                           SaveCase{"Firmware06", 128, 0, 6, 'f', 128, 62}),
                         [](const ::testing::TestParamInfo<SaveCase>& param_info) {
                           return param_info.param.name;
                         });

TEST_F(EepromTest, SaveReportsTheUnitsFlags) {
  OpenSivrek(128, {});
  emulated_->Inject(ue::Fault::Flags(0x10).On('f'));
  EXPECT_FALSE(device_->SaveSivrekEE());
  // -8 says that the unit reported a flag; the text tells which one.
  EXPECT_EQ(device_->Error, -8);
  EXPECT_EQ(device_->ErrorString, "Ingen kontakt med eeprom ");
}

TEST_F(EepromTest, ImageWithZeroFirstAreaNeedsCheckByteAA) {
  device_->eepromsize = 128;
  // The check byte over zero data is 0xAA, not 0, so a zeroed image is refused. The second area is
  // zero too and needs the same value at byte 95.
  std::vector<uint8_t> image(128);
  EXPECT_FALSE(device_->LoadSivrekEE(true, 1, image.data()));
  image[31] = 0xAA;
  image[95] = 0xAA;
  EXPECT_TRUE(device_->LoadSivrekEE(true, 1, image.data()));
}

TEST_F(EepromTest, FactoryAreaTwoKeepsDatabaseBytesOnlyWithSaveStuff) {
  for (bool save_stuff : {false, true}) {
    const std::vector<uint8_t> image = Pattern(256, 3);
    std::copy(image.begin(), image.end(), device_->SivrekEE._byte().begin());
    // The first six arguments choose the areas to reset, in order; here the second alone.
    device_->SivrekEEFactorySetting(false, true, false, false, false, false, save_stuff);
    const auto ee = device_->SivrekEE._byte();
    for (size_t i = 79; i <= 85; ++i) EXPECT_EQ(ee[i], save_stuff ? image[i] : 0) << i;
    EXPECT_EQ(ee[31], image[31]);  // other areas untouched
    EXPECT_EQ(ee[96], image[96]);
    EXPECT_EQ(device_->SivrekEE.DisplayMode, 1);
    EXPECT_EQ(device_->SivrekEE.flags.Data, 0x40);
    EXPECT_EQ(ee[39], 6);
    EXPECT_EQ(ee[57], 6);
    EXPECT_EQ(ee[38], 0);
    EXPECT_EQ(device_->SivrekEE.flags2.Data, 0x18);
    EXPECT_EQ(device_->SivrekEE.CamSeconds, 17);
    EXPECT_EQ(device_->SivrekEE.YellowBeepDelay, 183);
    EXPECT_EQ(device_->SivrekEE.SecondsTriggerTripbook, 30);
    EXPECT_EQ(device_->SivrekEE.flags8.Data, 0x04);
    // Factory values leave the check byte at zero; SaveSivrekEE computes it when the image is
    // written.
    EXPECT_EQ(device_->SivrekEE.checksum2, 0);
  }
}

TEST_F(EepromTest, FactoryAreaOneTakesPositionAndClock) {
  // 0x55 marks each byte the call leaves alone, so areas 2 and 5 can be told from the reset areas
  // 1 and 6.
  std::fill(device_->SivrekEE._byte().begin(), device_->SivrekEE._byte().end(), uint8_t{0x55});
  device_->SivrekEEFactorySetting(true, false, false, false, false, true);
  const EEPROM_data& ee = device_->SivrekEE;
  // Comparing the bit patterns makes the test exact: a float one step away would fail.
  EXPECT_EQ(std::bit_cast<uint32_t>(static_cast<float>(ee.lat)), 0x4265AD61U);
  EXPECT_EQ(std::bit_cast<uint32_t>(static_cast<float>(ee.lon)), 0x413946DCU);
  EXPECT_EQ(ee.SpeedType, 4);
  EXPECT_EQ(ee.Year, 25);
  EXPECT_EQ(ee.Month, 1);
  EXPECT_EQ(ee.Day, 1);
  EXPECT_EQ(ee.Hour, 10);
  EXPECT_EQ(ee.Minute, 30);
  EXPECT_EQ(ee.Second, 0);
  EXPECT_EQ(ee.checksum, 0);
  EXPECT_EQ(ee.DisplayMode, 0x55);  // area 2 untouched
  EXPECT_EQ(ee.checksum6, 0);
  EXPECT_EQ(ee.reserved6[0], 0);
  EXPECT_EQ(ee.checksum5, 0x55);
}

class PathvaneEepromTest : public EepromTest {
 protected:
  void SetUp() override {
    // The 128-byte EEPROM and a 129th byte where the unit's answer carries its check byte.
    std::vector<uint8_t> eeprom = Pattern(129, 9);
    eeprom[4] = 0x07;  // Year 2005, most significant byte first
    eeprom[5] = 0xD5;
    eeprom[32] = 5;  // last journal entry 2005-03-01
    eeprom[33] = 3;
    eeprom[34] = 1;
    // All 129 bytes are kept for loading from a buffer; the emulated unit gets the first 128.
    eeprom_ = eeprom;
    ue::UnitDescription description = ue::DescribeUnit(ue::UnitKind::kPathvaneCurrent);
    description.eeprom.assign(eeprom.begin(), eeprom.begin() + 128);
    OpenUnit(std::move(description));
    device_->IsPathvane = true;
    device_->eepromsize = 128;
  }
  std::vector<uint8_t> eeprom_;
};

TEST_F(PathvaneEepromTest, LoadsSwapsTheYearAndCorrectsTheLastDate) {
  ASSERT_TRUE(device_->LoadPathvaneEE());
  const PATHVANEEE_STRUCT& ee = device_->PathvaneEE;
  EXPECT_EQ(ee.Year, 2005);
  EXPECT_EQ(ee.LastYear, 24);
  EXPECT_EQ(ee.LastMonth, 10);
  EXPECT_EQ(ee.LastDay, 15);
  // These two are stored low byte first, so the swap of Year must not touch them.
  EXPECT_EQ(ee.MaxPos, GetLeU16(eeprom_.data() + 16));
  EXPECT_EQ(ee.ID_Num, GetLeU32(eeprom_.data()));
}

TEST_F(PathvaneEepromTest, LoadsFromTheCallersBuffer) {
  // A null buffer is refused; the load does not fall back to asking the unit.
  EXPECT_FALSE(device_->LoadPathvaneEE(1, nullptr));
  ASSERT_TRUE(device_->LoadPathvaneEE(1, eeprom_.data()));
  EXPECT_EQ(device_->PathvaneEE.Year, 2005);
  EXPECT_TRUE(emulated_->Heard().empty());
}

TEST_F(PathvaneEepromTest, UnitWithoutEepromAccessIsNotAsked) {
  device_->eepromsize = 0;
  EXPECT_FALSE(device_->LoadPathvaneEE());
  EXPECT_TRUE(emulated_->Heard().empty());
}

TEST_F(PathvaneEepromTest, ShortAnswerFails) {
  UseShortTimeouts();
  emulated_->Inject(ue::Fault::Short(200).On('J'));  // 100 of the 129 bytes
  EXPECT_FALSE(device_->LoadPathvaneEE());
  EXPECT_EQ(device_->Error, -4);
  EXPECT_EQ(device_->ErrorString, "Kan ej läsa eeprom");
}

TEST_F(PathvaneEepromTest, SaveWritesTheJournalPartOnly) {
  ASSERT_TRUE(device_->LoadPathvaneEE());
  // NumLog lies inside the saved part, Month among the clock bytes outside it, so the change to
  // Month must stay in memory.
  device_->PathvaneEE.NumLog = 0x1234;
  device_->PathvaneEE.Month = 12;
  ASSERT_TRUE(device_->SavePathvaneEE());
  const auto commands = emulated_->Heard();
  ASSERT_EQ(commands.size(), 3U);
  EXPECT_EQ(commands[0].letter, 'J');
  EXPECT_EQ(commands[1].letter, 'H');
  EXPECT_EQ(commands[1].address, 29U);  // the block size announced
  EXPECT_EQ(commands[2].letter, 'I');
  EXPECT_EQ(commands[2].address, 16U);
  EXPECT_EQ(commands[2].length, 29U);
  const auto written = emulated_->Eeprom();
  EXPECT_EQ(GetLeU16(written.data() + 20), 0x1234);
  EXPECT_EQ(written[6], eeprom_[6]);  // clock bytes are never written
  EXPECT_EQ(written[32], 24);         // the corrected date goes back
}

TEST_F(PathvaneEepromTest, SaveWithoutAnswerFails) {
  UseShortTimeouts();
  emulated_->Inject(ue::Fault::Silent().On('I'));
  EXPECT_FALSE(device_->SavePathvaneEE());
  EXPECT_EQ(device_->Error, -6);
  EXPECT_EQ(device_->ErrorString, "Kan ej skriva data till eeprom");
}

TEST_F(EepromTest, ProgramFlashDataLoadsAndStoresBlocks) {
  std::vector<uint8_t> record = Pattern(256, 4);
  PutLeU64(record.data(), 0x0102030405060708ULL);
  OpenSivrek(128, {}, record);
  ASSERT_TRUE(device_->LoadSivrekProgramFlashData());
  EXPECT_EQ(device_->Sivrek300.h, 0x0102030405060708ULL);
  EXPECT_EQ(device_->Sivrek300.Software, record[21]);

  const std::vector<uint8_t> block = Pattern(64, 6);
  // The second argument is a block number, not a byte address: block 2 of 64 bytes starts at byte
  // 128.
  ASSERT_TRUE(device_->StoreSivrekProgramFlashData(block.data(), 2));
  const auto commands = emulated_->Heard();
  EXPECT_EQ(commands.back().letter, 'j');
  EXPECT_EQ(commands.back().address, 2U);
  const auto unit_record = emulated_->Model().ProgramFlashData();
  EXPECT_TRUE(std::equal(block.begin(), block.end(), unit_record.begin() + 128));
  // Loaded again so that Sivrek300 holds what the unit now answers rather than what was sent.
  ASSERT_TRUE(device_->LoadSivrekProgramFlashData());
  const auto stored = RecordBytes(device_->Sivrek300);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), stored.begin() + 128));

  emulated_->Inject(ue::Fault::Flags(0x40).On('i'));
  EXPECT_FALSE(device_->LoadSivrekProgramFlashData());
  EXPECT_EQ(device_->ErrorString, "Fel vid programmering av programminnet ");
}

struct BitCase {
  uint32_t value;
  uint8_t bit;
  bool is_set;
  uint32_t set;
  uint32_t cleared;
};

TEST(BitHelpersTest, ReadAndChangeSingleBits) {
  // Bit 32 does not exist in a 32-bit value, and shifting by it is undefined in C++. GetBit must
  // give false there and the others must return the value unchanged.
  const BitCase cases[] = {{0x40, 6, true, 0x40, 0x00},
                           {0x40, 0, false, 0x41, 0x40},
                           {0x80000000U, 31, true, 0x80000000U, 0},
                           {0xFFFFFFFFU, 32, false, 0xFFFFFFFFU, 0xFFFFFFFFU}};
  for (const BitCase& c : cases) {
    // The plus turns the uint8_t into an int, so the message shows a number and not a character.
    EXPECT_EQ(TPathvaneSivrek::GetBit(c.value, c.bit), c.is_set) << c.value << " " << +c.bit;
    EXPECT_EQ(TPathvaneSivrek::SetBit(c.value, c.bit), c.set);
    EXPECT_EQ(TPathvaneSivrek::ClearBit(c.value, c.bit), c.cleared);
    EXPECT_EQ(TPathvaneSivrek::UpdateBit(c.value, c.bit, true), c.set);
    EXPECT_EQ(TPathvaneSivrek::UpdateBit(c.value, c.bit, false), c.cleared);
  }
}

}  // namespace
}  // namespace protocol_test
