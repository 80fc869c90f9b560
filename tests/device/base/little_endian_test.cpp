/*
 * Checks how numbers are turned into little-endian bytes and back, first with the functions that
 * work on raw buffers, then with the field types that convert on assignment and reading, and last
 * with the bit helpers of the flag bytes. The buffer tests compare against byte lists written out
 * by hand, since a round trip alone would also pass if both directions used the wrong order. The
 * tests share no state and can run in any order.
 */
#include "device/base/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "device/base/flag_byte.h"
#include "device/protocol/sivrek_structs.h"

namespace {

// Reads at an odd offset of a buffer so that a misaligned access would show
// under the sanitizers.
TEST(LittleEndianTest, ReadsNumbersLeastSignificantByteFirstAtAnyOffset) {
  // The 0xEE in front belongs to no number; it would turn up in a result if a read started one
  // byte early.
  const std::array<uint8_t, 9> bytes{0xEE, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  const uint8_t* p = bytes.data() + 1;
  EXPECT_EQ(GetLeU16(p), 0x0201u);
  EXPECT_EQ(GetLeU24(p), 0x030201u);
  EXPECT_EQ(GetLeU32(p), 0x04030201u);
  EXPECT_EQ(GetLeU64(p), 0x0807060504030201u);
}

TEST(LittleEndianTest, WritesNumbersLeastSignificantByteFirst) {
  std::array<uint8_t, 9> bytes{};
  PutLeU64(bytes.data() + 1, 0x1122334455667788u);
  EXPECT_EQ(bytes, (std::array<uint8_t, 9>{0, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
  bytes = {};
  PutLeU32(bytes.data(), 0xA1B2C3D4u);
  // Placed directly behind the four bytes before it: the three zeros left at the end show that
  // neither write ran past its own width.
  PutLeU16(bytes.data() + 4, 0xBEEF);
  EXPECT_EQ(bytes, (std::array<uint8_t, 9>{0xD4, 0xC3, 0xB2, 0xA1, 0xEF, 0xBE, 0, 0, 0}));
}

TEST(LittleEndianTest, TwentyFourBitWriteDropsHighByteAndLeavesNeighbours) {
  std::array<uint8_t, 5> bytes{0x55, 0x55, 0x55, 0x55, 0x55};
  // A write of four bytes would put the 0xFF into the last 0x55, so the untouched neighbours prove
  // that exactly three bytes are stored.
  PutLeU24(bytes.data() + 1, 0xFF123456u);
  EXPECT_EQ(bytes, (std::array<uint8_t, 5>{0x55, 0x56, 0x34, 0x12, 0x55}));
  EXPECT_EQ(GetLeU24(bytes.data() + 1), 0x123456u);
}

struct FloatCase {
  float value;
  std::array<uint8_t, 4> bytes;
};

class LittleEndianFloatTest : public ::testing::TestWithParam<FloatCase> {};

TEST_P(LittleEndianFloatTest, MatchesIeeeSingleBytes) {
  const FloatCase& c = GetParam();
  std::array<uint8_t, 4> written{};
  PutLeFloat(written.data(), c.value);
  EXPECT_EQ(written, c.bytes);
  EXPECT_EQ(GetLeFloat(c.bytes.data()), c.value);
}

INSTANTIATE_TEST_SUITE_P(KnownValues, LittleEndianFloatTest,
                         ::testing::Values(FloatCase{1.0f, {0x00, 0x00, 0x80, 0x3F}},
                                           FloatCase{-2.5f, {0x00, 0x00, 0x20, 0xC0}},
                                           FloatCase{59.5f, {0x00, 0x00, 0x6E, 0x42}},
                                           FloatCase{0.0f, {0x00, 0x00, 0x00, 0x00}}));

TEST(LittleEndianFieldTest, FieldConvertsOnReadAndWrite) {
  LeU16 word{};
  word = 0x1234;
  EXPECT_EQ(word.Value(), 0x1234);
  // The field has room for 24 bits, so the leading 0x01 is lost and 0xABCDEF comes back.
  LeU24 three = 0x01ABCDEFu;
  EXPECT_EQ(static_cast<uint32_t>(three), 0xABCDEFu);
  LeFloat f = 12.25f;
  EXPECT_EQ(static_cast<float>(f), 12.25f);
}

TEST(FlagByteTest, BitsAreNumberedFromLeastSignificant) {
  FlagByte b{0};
  b.SetBit(0, true);
  b.SetBit(7, true);
  EXPECT_EQ(b.Data, 0x81);
  EXPECT_TRUE(b.GetBit(0));
  EXPECT_FALSE(b.GetBit(1));
  b.SetBit(0, false);
  EXPECT_EQ(b.Data, 0x80);

  SivrekErrorFlagsType e{0x04};
  EXPECT_TRUE(e.GetBit(2));
  e.SetBit(7, true);
  EXPECT_EQ(e.flags, 0x84);
}

TEST(FlagByteTest, TwoBitFieldOccupiesBitsSixAndSeven) {
  FLAGS_TYPE f{};
  f.Data = 0x15;
  // The value goes into the top two bits and the lower six must survive: 2 << 6 is 0x80, and with
  // 0x15 that makes 0x95. The 7 below is cut to 3, giving 0xC0 + 0x15 = 0xD5.
  f.SetTwoBitField(2);
  EXPECT_EQ(f.Data, 0x95);
  EXPECT_EQ(f.GetTwoBitField(), 2);
  f.SetTwoBitField(7);  // only the low two bits fit
  EXPECT_EQ(f.Data, 0xD5);
  EXPECT_EQ(f.GetTwoBitField(), 3);
}

}  // namespace
